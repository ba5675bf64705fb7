#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "vessa/gobject_ptr.h"
#include "vessa/result.h"
#include "vessa/window.h"

namespace vessa {

class App;

// Built-in pages are served under this address; relative start addresses
// are taken against it.
inline constexpr char kContentBase[] = "vessa://localhost/";

// An absolute address stays as it is; anything else names built-in content.
std::string resolve_start_address(const std::string& address);

// What the engine says about a window a page asked for.
struct PopupFeatures {
    std::optional<std::pair<double, double>> size;
    std::optional<std::pair<double, double>> position;
    GObjectPtr<WebKitWebView> opener;
};

// The answer to a new-window request: open nothing, or use this window,
// whose web view must be related to the opener.
struct NewWindowResponse {
    enum class Kind { Deny, Create };
    Kind kind = Kind::Deny;
    WindowHandle window;

    static NewWindowResponse deny() { return {}; }
    static NewWindowResponse create(WindowHandle window) {
        return {Kind::Create, std::move(window)};
    }
};

enum class ScriptFrames { All, MainOnly };

using NewWindowHandler =
    std::function<NewWindowResponse(const std::string& url, PopupFeatures features)>;
using DocumentTitleHandler = std::function<void(const WindowHandle&, const std::string& title)>;
using NavigationHandler = std::function<bool(const std::string& url)>;

// Builds one web-view window. The window is registered under its label; it
// starts loading its address at once (a popup's engine loads it instead).
class WebviewWindowBuilder {
  public:
    WebviewWindowBuilder(std::string label, std::string start_address);

    WebviewWindowBuilder& title(std::string title);
    WebviewWindowBuilder& visible(bool visible);
    WebviewWindowBuilder& user_agent(std::string user_agent);
    WebviewWindowBuilder& resizable(bool resizable);
    WebviewWindowBuilder& maximized(bool maximized);
    WebviewWindowBuilder& inner_size(double width, double height);
    WebviewWindowBuilder& min_inner_size(double width, double height);
    WebviewWindowBuilder& always_on_top(bool on_top);
    WebviewWindowBuilder& incognito(bool incognito);
    // Runs before any page script, in the order added.
    WebviewWindowBuilder& initialization_script(std::string source, ScriptFrames frames);
    WebviewWindowBuilder& data_directory(std::string path);
    WebviewWindowBuilder& theme(std::optional<Theme> theme);
    WebviewWindowBuilder& decorations(bool decorated);
    // An absolute http or socks proxy address; anything else is ignored.
    WebviewWindowBuilder& proxy_url(std::string url);
    WebviewWindowBuilder& position(double x, double y);
    // A popup's web view shares the opener's web process and session.
    WebviewWindowBuilder& related_view(GObjectPtr<WebKitWebView> opener);
    WebviewWindowBuilder& focused(bool focused);
    WebviewWindowBuilder& on_new_window(NewWindowHandler handler);
    WebviewWindowBuilder& on_document_title_changed(DocumentTitleHandler handler);
    WebviewWindowBuilder& on_navigation(NavigationHandler handler);

    Result<WindowHandle> build(App& app);

  private:
    struct Script {
        std::string source;
        ScriptFrames frames;
    };

    std::string label_;
    std::string start_address_;
    std::optional<std::string> title_;
    bool visible_ = true;
    std::optional<std::string> user_agent_;
    bool resizable_ = true;
    bool maximized_ = false;
    std::optional<std::pair<double, double>> inner_size_;
    std::optional<std::pair<double, double>> min_inner_size_;
    bool always_on_top_ = false;
    bool incognito_ = false;
    std::vector<Script> scripts_;
    std::string data_directory_;
    std::optional<Theme> theme_;
    bool decorations_ = true;
    std::string proxy_url_;
    std::optional<std::pair<double, double>> position_;
    GObjectPtr<WebKitWebView> related_view_;
    bool focused_ = true;
    NewWindowHandler new_window_;
    DocumentTitleHandler title_changed_;
    NavigationHandler navigation_;
};

}  // namespace vessa
