/*
 * Shows, hides, focuses and numbers the application's windows. Some functions walk the window
 * registry, while others act on a single handle. Queries that may give no answer get a default at
 * each call. Delayed reveals run as clock tasks that hold their own copy of the handle, so they do
 * not depend on the caller's variables.
 */
#include "app/window/life_cycle.h"

#include <chrono>

#include "app/window/last_url.h"
#include "app/window/window_builder.h"
#include "vessa/timers.h"

namespace kezo {

namespace {

using namespace std::chrono_literals;

// A text shorter than the prefix compares unequal, so it needs no length check.
bool starts_with(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

MultiWindowState& multi_window_state(vessa::App& app) {
    return app.state<MultiWindowState>();
}

std::uint32_t next_window_number(MultiWindowState& state) {
    // fetch_add gives the old value, so a counter at 4 yields 5. Reading and adding in one step
    // keeps two callers from getting the same number.
    return state.window_counter.fetch_add(1) + 1;
}

bool is_window_state_tracked(const std::string& label) {
    return !starts_with(label, kPopupLabelPrefix);
}

std::optional<std::string> webview_current_url(const vessa::WindowHandle& window) {
    return window.url();
}

void reveal_window(const vessa::WindowHandle& window) {
    // No answer counts as visible: nothing to do.
    if (window.is_visible().value_or(true)) {
        return;
    }
    window.show();
    window.focus();
}

void hide_all_windows(vessa::App& app) {
    for (const vessa::WindowHandle& window : app.windows().all()) {
        window.hide();
    }
}

void show_all_windows(vessa::App& app, bool fullscreen) {
    std::vector<vessa::WindowHandle> windows = app.windows().all();
    for (const vessa::WindowHandle& window : windows) {
        window.unminimize();
        window.show();
        // No answer counts as not fullscreen, so the request is made anyway.
        if (fullscreen && !window.is_fullscreen().value_or(false)) {
            window.set_fullscreen(true);
        }
    }
    // Focus is given once, after the loop, so the main window gets it wherever it stands in the
    // list.
    if (std::optional<vessa::WindowHandle> main = app.window(kMainWindowLabel)) {
        main->focus();
    } else if (!windows.empty()) {
        windows.front().focus();
    }
}

void toggle_windows(vessa::App& app, bool fullscreen) {
    // One window in view is enough to hide them all. With one of three showing, the first toggle
    // hides it and the next shows all three.
    for (const vessa::WindowHandle& window : app.windows().all()) {
        // No answer counts as not visible and not minimized.
        if (window.is_visible().value_or(false) && !window.is_minimized().value_or(false)) {
            hide_all_windows(app);
            return;
        }
    }
    show_all_windows(app, fullscreen);
}

void reveal_main_window(vessa::Clock& clock, const vessa::WindowHandle& window,
                        bool start_fullscreen) {
    window.show();
    if (start_fullscreen) {
        window.set_fullscreen(true);
        window.focus();
        return;
    }
    // Outside fullscreen the focus follows 30 ms after the show, so the window may not have it yet
    // when this returns.
    clock.run_after(30ms, [window] { window.focus(); });
}

void reveal_main_window_later(const std::shared_ptr<vessa::Clock>& clock,
                              const vessa::WindowHandle& window, bool start_fullscreen,
                              const MainWindowShown& main_window_shown) {
    // The task holds the clock weakly: a clock that owns its pending tasks
    // would otherwise keep itself alive.
    clock->run_after(3s, [weak = std::weak_ptr<vessa::Clock>(clock), window, start_fullscreen,
                          main_window_shown] {
        if (std::shared_ptr<vessa::Clock> clock = weak.lock()) {
            reveal_main_window_once(*clock, window, start_fullscreen, main_window_shown);
        }
    });
}

void reveal_new_window_later(vessa::Clock& clock, const vessa::WindowHandle& window) {
    // reveal_window leaves a visible window alone, so one shown within the 3 seconds does not take
    // the focus again.
    clock.run_after(3s, [window] { reveal_window(window); });
}

void hide_window_on_close(const vessa::WindowHandle& window) {
    vessa::run_on_main([window] {
        // Fullscreen is ended first, so that a later show starts from a normal window.
        if (window.is_fullscreen().value_or(false)) {
            window.set_fullscreen(false);
            window.focus();
        }
        // The window ends up both minimized and hidden, which is why show_all_windows undoes both.
        window.minimize();
        window.hide();
    });
}

void reveal_main_window_once(vessa::Clock& clock, const vessa::WindowHandle& window,
                             bool start_fullscreen, const MainWindowShown& main_window_shown) {
    // The lambda refers to this call's parameters, so the other overload must run it before
    // returning and not keep it.
    reveal_main_window_once(main_window_shown,
                            [&] { reveal_main_window(clock, window, start_fullscreen); });
}

void open_new_window(vessa::App& app) {
    MultiWindowState& state = multi_window_state(app);
    // The number is used up even if opening fails, so labels may have gaps but do not repeat.
    std::string label = "kezo-" + std::to_string(next_window_number(state));
    Result<vessa::WindowHandle> window =
        open_configured_window(app, state.kezo_config, state.app_config, label);
    if (window) {
        reveal_new_window_later(*app.clock(), window.value());
    }
}

}  // namespace kezo
