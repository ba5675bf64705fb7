#pragma once

#include <functional>
#include <memory>
#include <string>

#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include "vessa/gobject_ptr.h"
#include "vessa/permissions.h"

namespace vessa {

// Answers one page call exactly once. It may be moved to a worker thread; the
// answer itself always reaches the page on the main thread. A responder
// dropped without answering rejects the call, so no page waits for ever.
class Responder {
  public:
    // `send` carries the answer to the page; it runs on the main thread.
    using Send = std::function<void(bool ok, nlohmann::json payload)>;
    Responder(std::string command, Send send);
    Responder();
    Responder(Responder&&) noexcept;
    Responder& operator=(Responder&&) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    void resolve(nlohmann::json value);
    // The page's promise rejects with this value (an error text for every
    // command of this program).
    void reject(nlohmann::json error);

    // False once answered or moved from.
    explicit operator bool() const { return state_ != nullptr; }

  private:
    struct State;
    void answer(bool ok, nlohmann::json payload);
    std::unique_ptr<State> state_;
};

// One page call as the window shell hands it to a command handler. The labels
// and the origin come from the engine (the web view that received the call
// and its committed main-frame address), never from the message.
struct Invocation {
    std::string command;
    nlohmann::json args;
    std::string window_label;
    std::string webview_label;
    CallOrigin origin;
    GObjectPtr<WebKitWebView> web_view;
    Responder responder;
};

// Returns false when the command is not the handler's; it must then leave the
// responder untouched, and the shell answers "Command {} not found".
using CommandHandler = std::function<bool(Invocation&)>;

}  // namespace vessa
