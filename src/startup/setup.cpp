/*
 * Brings the application to life once the shell is ready. Permissions, shared state and webview
 * hooks are put in place before the main window opens; the colour-scheme listener, tray, shortcut
 * and delayed reveal follow it. The first step that reports an error ends setup, and the later
 * ones do not run.
 */
#include "startup/setup.h"

#include <cstdio>

#include <gtk/gtk.h>

#include "app/appearance/color_scheme.h"
#include "app/appearance/gtk_theme.h"
#include "app/download/download_state.h"
#include "app/download/engine_download.h"
#include "app/window/life_cycle.h"
#include "app/window/window_builder.h"
#include "startup/activation_shortcut.h"
#include "startup/remote_ipc.h"
#include "startup/tray.h"

namespace kezo {

Status setup_app(vessa::App& app, SetupContext context) {
    // Native commands for remote start pages: the stored capability again,
    // for their origins. This build's only page is local, so none is added.
    Result<std::vector<std::string>> patterns = remote_ipc_patterns(context.kezo_config);
    if (!patterns) {
        return failure(patterns.error());
    }
    if (!patterns->empty()) {
        Result<vessa::Capability> capability = configured_origins_capability(patterns.value());
        if (!capability) {
            return failure(capability.error());
        }
        if (Status added = app.add_capability(capability.value()); !added) {
            return failure(added.error());
        }
    }

    // Shared state.
    app.manage(std::make_shared<DownloadState>());
    // Holds its own copies of both configurations, independent of the context, which is gone when
    // setup returns.
    auto windows = std::make_shared<MultiWindowState>();
    windows->app_config = context.app_config;
    windows->kezo_config = clone_kezo_config(context.kezo_config);
    app.manage(windows);

    repair_dark_gtk_theme(gtk_settings_get_default());
    // Only the first instance gets here, so no download of a live run is touched.
    remove_stale_engine_downloads(context.kezo_config.download_dir);

    // Attached before the first window is opened, so that the hooks are in place when its webview
    // comes into being.
    attach_webview_hooks(app);
    Result<vessa::WindowHandle> main_window =
        open_configured_window(app, context.kezo_config, context.app_config, kMainWindowLabel);
    if (!main_window) {
        return failure(main_window.error());
    }

    // Reading front() relies on derive_startup_values having refused an empty window list. A
    // window with dark_mode set gets no listener.
    if (!context.kezo_config.windows.front().dark_mode) {
        start_color_scheme_listener(app);
    }

    if (Status tray = set_up_tray(app, context); !tray) {
        return failure(tray.error());
    }
    register_activation_shortcut(app, context.activation_shortcut, context.main_window_shown,
                                 context.start_fullscreen);

    // With a hidden start no reveal is scheduled. Otherwise this backs up the reveal in
    // on_page_load, for a page that is slow or never finishes, and both are given the same flag.
    if (!context.start_hidden) {
        reveal_main_window_later(app.clock(), main_window.value(), context.start_fullscreen,
                                 context.main_window_shown);
    }
    return success();
}

}  // namespace kezo
