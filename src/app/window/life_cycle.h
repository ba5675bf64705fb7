#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/window/main_window_shown.h"
#include "util/config.h"
#include "vessa/app_config.h"
#include "vessa/application.h"
#include "vessa/clock.h"
#include "vessa/window.h"

namespace kezo {

inline constexpr char kMainWindowLabel[] = "kezo";
inline constexpr char kPopupLabelPrefix[] = "kezo-popup-";

// Application-managed: what further windows and popups are made from, and
// the one counter that numbers both.
struct MultiWindowState {
    vessa::AppConfig app_config;
    KezoConfig kezo_config;
    std::atomic<std::uint32_t> window_counter{0};
};

// Stops the program when the setup hook has not registered it yet.
MultiWindowState& multi_window_state(vessa::App& app);

// The counter's next value (the first is 1; wraps at 2^32).
std::uint32_t next_window_number(MultiWindowState& state);

// Every window but popups keeps its size and place across runs.
bool is_window_state_tracked(const std::string& label);

std::optional<std::string> webview_current_url(const vessa::WindowHandle& window);

void reveal_window(const vessa::WindowHandle& window);
void hide_all_windows(vessa::App& app);
void show_all_windows(vessa::App& app, bool fullscreen);
void toggle_windows(vessa::App& app, bool fullscreen);

// Tasks: they hold their own handle and act through it, so a window that is
// gone by then is simply left alone.
void reveal_main_window(vessa::Clock& clock, const vessa::WindowHandle& window,
                        bool start_fullscreen);
void reveal_main_window_later(const std::shared_ptr<vessa::Clock>& clock,
                              const vessa::WindowHandle& window, bool start_fullscreen,
                              const MainWindowShown& main_window_shown);
void reveal_new_window_later(vessa::Clock& clock, const vessa::WindowHandle& window);
void hide_window_on_close(const vessa::WindowHandle& window);

// Reveals the main window unless it was revealed (or the user took over) already.
void reveal_main_window_once(vessa::Clock& clock, const vessa::WindowHandle& window,
                             bool start_fullscreen, const MainWindowShown& main_window_shown);

void open_new_window(vessa::App& app);

}  // namespace kezo
