/*
 * Holds the settings derived at start-up and the smaller contexts cut from them, one per handler.
 * Contexts are copied into the callbacks, so their plain values stay fixed while main_window_shown
 * is shared state.
 */
#pragma once

#include <string>

#include "app/window/main_window_shown.h"
#include "util/config.h"
#include "vessa/app_config.h"

namespace kezo {

// The values the handlers share, derived once from windows[0] and the configuration.
struct StartupValues {
    bool hide_on_close = false;
    bool restore = false;
    std::string activation_shortcut;
    bool start_fullscreen = false;
    // Implies tray_enabled: derive_startup_values sets it only with the tray on, and
    // drop_tray_without_library clears both.
    bool start_hidden = false;
    bool tray_enabled = false;
    bool multi_window = false;
    bool multi_instance = false;
};

// Fails when the configuration defines no window.
Result<StartupValues> derive_startup_values(const KezoConfig& config);

struct PageLoadContext {
    MainWindowShown main_window_shown;
    bool start_hidden = false;
    bool start_fullscreen = false;
};

// build_application fills this by position, so the order of the fields matters.
struct SetupContext {
    vessa::AppConfig app_config;
    KezoConfig kezo_config;
    std::string activation_shortcut;
    MainWindowShown main_window_shown;
    bool tray_enabled = false;
    bool start_fullscreen = false;
    bool multi_window = false;
    bool start_hidden = false;
};

struct WindowEventContext {
    MainWindowShown main_window_shown;
    bool restore = false;
    bool hide_on_close = false;
};

struct RunEventContext {
    // Whether the last address is saved on exit.
    bool restore = false;
};

struct SecondInstanceContext {
    MainWindowShown main_window_shown;
    bool multi_window = false;
};

}  // namespace kezo
