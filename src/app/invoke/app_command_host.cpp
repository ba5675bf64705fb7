#include "app/invoke/app_command_host.h"

#include <cstdio>
#include <memory>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "app/download/download_commands.h"
#include "app/invoke/invoke_handler.h"
#include "app/window/download_app.h"
#include "app/window/life_cycle.h"
#include "vessa/desktop_services.h"
#include "vessa/window_state.h"

namespace kezo {

namespace {

// The connection the application registered with; none when it runs
// without a session bus. Never connects here: the main thread must not wait.
GDBusConnection* session_bus(vessa::App& app) {
    return g_application_get_dbus_connection(G_APPLICATION(app.gtk()));
}

}  // namespace

Result<vessa::WindowHandle> AppCommandHost::window(std::string_view label) const {
    std::optional<vessa::WindowHandle> found = app_.window(std::string(label));
    if (!found || !found->alive()) {
        return failure<vessa::WindowHandle>("window `" + std::string(label) + "` not found");
    }
    return std::move(*found);
}

void AppCommandHost::start_download(vessa::Invocation call) {
    start_download_file(call, shell_download_app(app_));
}

void AppCommandHost::show_notification(const NotificationParams& params,
                                       std::function<void(Status)> done) {
    GDBusConnection* bus = session_bus(app_);
    if (bus == nullptr) {
        done(failure("no session bus"));
        return;
    }
    vessa::show_desktop_notification(
        bus, {app_.config().product_name, params.title, params.body, params.icon}, std::move(done));
}

bool AppCommandHost::has_window(std::string_view label) {
    return window(label).ok();
}

Status AppCommandHost::set_badge_count(std::string_view label, std::optional<std::int64_t> count) {
    if (Result<vessa::WindowHandle> found = window(label); !found) {
        return failure(found.error());
    }
    // The desktop shows the count on the launcher entry of the program's
    // desktop file, not on one window.
    GDBusConnection* bus = session_bus(app_);
    if (bus == nullptr) {
        return failure("no session bus");
    }
    return vessa::set_launcher_badge(bus, app_.context().package_info.name + ".desktop", count);
}

void AppCommandHost::set_theme_of_all_windows(bool dark) {
    // The theme is the application's: every window, popups included, follows it.
    app_.set_theme(dark ? vessa::Theme::Dark : vessa::Theme::Light);
}

Status AppCommandHost::set_zoom(std::string_view label, double factor) {
    Result<vessa::WindowHandle> found = window(label);
    if (!found) {
        return failure(found.error());
    }
    return found->with_webview(
        [factor](WebKitWebView* view) { webkit_web_view_set_zoom_level(view, factor); });
}

Status AppCommandHost::reload(std::string_view label) {
    Result<vessa::WindowHandle> found = window(label);
    if (!found) {
        return failure(found.error());
    }
    return found->with_webview(&webkit_web_view_reload);
}

void AppCommandHost::step_history(std::string_view label, bool back) {
    Result<vessa::WindowHandle> found = window(label);
    Status stepped = found ? found->with_webview([back](WebKitWebView* view) {
        // The engine does nothing when there is no such entry.
        vessa::GObjectPtr<WebKitWebView> held = vessa::GObjectPtr<WebKitWebView>::retain(view);
        if (back) {
            webkit_web_view_go_back(held.get());
        } else {
            webkit_web_view_go_forward(held.get());
        }
    })
                           : failure(found.error());
    if (!stepped) {
        std::fprintf(stderr, "[Kezo] Failed to step webview history: %s\n",
                     stepped.error().c_str());
    }
}

bool AppCommandHost::start_fullscreen() {
    std::shared_ptr<MultiWindowState> state = app_.try_state<MultiWindowState>();
    return state && !state->kezo_config.windows.empty() &&
           state->kezo_config.windows.front().fullscreen;
}

void AppCommandHost::save_window_state(int flags) {
    // What the save says is of no use to a program that is about to end.
    (void)vessa::save_window_state(app_, static_cast<std::uint32_t>(flags));
}

void AppCommandHost::exit(int code) {
    app_.exit(code);
}

void AppCommandHost::reveal_download(vessa::Invocation call) {
    start_reveal_download(call, shell_download_app(app_));
}

vessa::CommandHandler app_invoke_handler(vessa::App& app) {
    std::shared_ptr<CommandHost> host =
        std::make_shared<AppCommandHost>(app, app.managed<BadgeCount>());
    return [host](vessa::Invocation& call) { return invoke_handler(call, host); };
}

}  // namespace kezo
