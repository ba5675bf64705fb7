/*
 * Condenses the configuration into the few settings the handlers need, taking the per-window ones
 * from the first window only.
 */
#include "startup/startup_values.h"

#include "app/window/last_url.h"

namespace kezo {

Result<StartupValues> derive_startup_values(const KezoConfig& config) {
    if (config.windows.empty()) {
        return failure<StartupValues>("kezo.json must define at least one window configuration");
    }
    const WindowConfig& first = config.windows.front();
    StartupValues values;
    values.hide_on_close = first.hide_on_close;
    values.restore = should_restore_last_url(first);
    values.activation_shortcut = first.activation_shortcut;
    values.start_fullscreen = first.fullscreen;
    // Starting hidden needs a tray to come back from: start_to_tray true with the Linux tray off
    // gives false, and the window shows.
    values.start_hidden = first.start_to_tray && config.system_tray.linux;
    values.tray_enabled = config.system_tray.linux;
    values.multi_window = config.multi_window;
    values.multi_instance = config.multi_instance;
    return values;
}

}  // namespace kezo
