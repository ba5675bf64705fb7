#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <gio/gio.h>

#include "vessa/application.h"
#include "vessa/gobject_ptr.h"

namespace kezo {

// The portal setting's value: a u, or a u inside one variant (as "Read" replies).
std::optional<std::uint32_t> color_scheme_value(GVariant* value);

// What a value does to the application theme: nothing, or set `theme`
// (empty for "follow the desktop").
struct ThemeChange {
    bool change = false;
    std::optional<vessa::Theme> theme;
};
ThemeChange color_scheme_theme(std::optional<std::uint32_t> value, bool initial);

void apply_color_scheme(vessa::App& app, std::optional<std::uint32_t> value, bool initial);

// Follows the desktop's colour scheme on the main context, with the bus's
// asynchronous calls: reads it once, then its changes, until the bus goes
// away, the portal cannot be reached or the listener is stopped. Nothing of
// it blocks, and nothing of it outlives the listener.
class ColorSchemeListener : public std::enable_shared_from_this<ColorSchemeListener> {
  public:
    enum class State { Idle, Starting, Listening, Stopped };

    // The application outlives the listener, which it keeps as managed state.
    explicit ColorSchemeListener(vessa::App& app);
    ColorSchemeListener(const ColorSchemeListener&) = delete;
    ColorSchemeListener& operator=(const ColorSchemeListener&) = delete;
    ~ColorSchemeListener();

    void start();
    // Unsubscribes and cancels what is still on its way; for good.
    void stop();
    State state() const { return state_; }

  private:
    class Steps;
    friend class Steps;

    void give_up(const std::string& reason);
    void first_value(GVariant* reply);
    void changed(const gchar* sender, GVariant* parameters);

    vessa::App& app_;
    State state_ = State::Idle;
    vessa::GObjectPtr<GCancellable> cancellable_;
    vessa::GObjectPtr<GDBusConnection> bus_;
    vessa::GObjectPtr<GDBusProxy> proxy_;
    guint subscription_ = 0;
    gulong closed_handler_ = 0;
};

// Starts following the desktop's colour scheme for `app`. The application
// keeps the listener (a later start replaces it) and stops it at exit.
std::shared_ptr<ColorSchemeListener> start_color_scheme_listener(vessa::App& app);

}  // namespace kezo
