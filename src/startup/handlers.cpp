/*
 * Answers the events that the shell reports while the application runs: finished page loads, close
 * requests, exit and a second launch. Each handler gets its settings through a small context built
 * before the application starts. The main window's visibility is coordinated through
 * main_window_shown, the flag that page loading hands to the reveal code and that hide-on-close
 * and a second launch set themselves.
 */
#include "startup/handlers.h"

#include <glib.h>

#include "app/window/last_url.h"
#include "app/window/life_cycle.h"

namespace kezo {

namespace {

bool is_about_address(const std::string& url) {
    g_autofree char* scheme = g_uri_parse_scheme(url.c_str());
    return scheme != nullptr && g_ascii_strcasecmp(scheme, "about") == 0;
}

}  // namespace

void on_page_load(const PageLoadContext& context, vessa::App& app,
                  const vessa::WindowHandle& webview, const vessa::PageLoadEvent& event) {
    if (event.kind != vessa::PageLoadEvent::Kind::Finished || is_about_address(event.url)) {
        return;
    }
    const std::string& label = webview.label();
    // Returning inside this branch keeps the main window out of the prefix test below, whatever
    // its label.
    if (label == kMainWindowLabel) {
        // With a hidden start a finished page must not bring the window up; the tray does that
        // later.
        if (context.start_hidden) {
            return;
        }
        if (std::optional<vessa::WindowHandle> main = app.window(kMainWindowLabel)) {
            reveal_main_window_once(*app.clock(), *main, context.start_fullscreen,
                                    context.main_window_shown);
        }
        return;
    }
    if (g_str_has_prefix(label.c_str(), "kezo-")) {
        if (std::optional<vessa::WindowHandle> window = app.window(label)) {
            reveal_window(*window);
        }
    }
}

void on_window_event(const WindowEventContext& context, vessa::App& app,
                     const vessa::WindowHandle& window, vessa::WindowEvent& event) {
    if (event.kind() != vessa::WindowEvent::Kind::CloseRequested ||
        window.label() != kMainWindowLabel) {
        return;
    }
    // Saved for both outcomes, since the window may close for real or only be hidden.
    if (context.restore) {
        save_last_url(app);
    }
    if (context.hide_on_close) {
        context.main_window_shown->store(true);
        hide_window_on_close(window);
        event.prevent_close();
    }
}

void on_run_event(const RunEventContext& context, vessa::App& app, vessa::RunEvent event) {
    if (event == vessa::RunEvent::Exit && context.restore) {
        save_last_url(app);
    }
}

void on_second_instance(const SecondInstanceContext& context, vessa::App& app,
                        const std::vector<std::string>&, const std::string&) {
    // In multi-window mode a second launch adds a window and leaves the existing ones alone.
    if (context.multi_window) {
        open_new_window(app);
        return;
    }
    std::optional<vessa::WindowHandle> main = app.window(kMainWindowLabel);
    if (!main) {
        return;
    }
    context.main_window_shown->store(true);
    main->unminimize();
    main->show();
    main->focus();
}

}  // namespace kezo
