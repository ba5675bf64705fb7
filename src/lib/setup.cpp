#include "lib/setup.h"

#include <algorithm>
#include <cstdio>

#include <gtk/gtk.h>

#include "app/invoke/download_state.h"
#include "app/window/life_cycle.h"
#include "app/window/window_builder.h"
#include "lib/color_scheme.h"
#include "lib/gtk_theme.h"

namespace kezo {

namespace {

Result<std::string> origin_pattern(const std::string& url) {
    GError* error = nullptr;
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &error);
    if (uri == nullptr) {
        std::string message = error->message;
        g_error_free(error);
        return failure<std::string>(message);
    }
    std::string scheme = g_uri_get_scheme(uri);
    const char* host_text = g_uri_get_host(uri);
    std::string host = host_text != nullptr ? host_text : "";
    int port = g_uri_get_port(uri);
    g_uri_unref(uri);
    if (host.empty()) {
        return failure<std::string>("Remote IPC requires a hostname");
    }
    if ((scheme != "http" && scheme != "https") ||
        host.find_first_of("*?(){}\\") != std::string::npos) {
        return failure<std::string>("Remote IPC requires a literal HTTP or HTTPS origin");
    }
    // IPv6 literals come back without their brackets.
    if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    std::string pattern = scheme + "://";
    for (char c : host) {
        if (c == ':') {
            pattern += "\\:";
        } else {
            pattern += c;
        }
    }
    int default_port = scheme == "https" ? 443 : 80;
    if (port != -1 && port != default_port) {
        pattern += ":" + std::to_string(port);
    }
    pattern += "/*";
    return pattern;
}

}  // namespace

Result<std::vector<std::string>> remote_ipc_patterns(const KezoConfig& config) {
    std::vector<std::string> patterns;
    for (const WindowConfig& window : config.windows) {
        if (window.url_type != "web") {
            continue;
        }
        Result<std::string> pattern = origin_pattern(window.url);
        if (!pattern) {
            return failure<std::vector<std::string>>(pattern.error());
        }
        if (std::find(patterns.begin(), patterns.end(), pattern.value()) == patterns.end()) {
            patterns.push_back(std::move(pattern).value());
        }
    }
    return patterns;
}

Status setup_app(vessa::App& app, SetupContext context) {
    // Native commands for remote start pages. The page bridge registers the
    // capability "kezo-configured-origins" from these patterns; this build's
    // only page is local, so the list is empty.
    Result<std::vector<std::string>> patterns = remote_ipc_patterns(context.kezo_config);
    if (!patterns) {
        return failure(patterns.error());
    }

    // Shared state.
    app.manage(std::make_shared<DownloadState>());
    auto windows = std::make_shared<MultiWindowState>();
    windows->app_config = context.app_config;
    windows->kezo_config = clone_kezo_config(context.kezo_config);
    app.manage(windows);

    repair_dark_gtk_theme(gtk_settings_get_default());

    Result<vessa::WindowHandle> main_window =
        open_configured_window(app, context.kezo_config, context.app_config, kMainWindowLabel);
    if (!main_window) {
        return failure(main_window.error());
    }

    if (!context.kezo_config.windows.front().dark_mode) {
        start_color_scheme_listener(app);
    }

    // The tray the shell may have built from the application configuration
    // never stays: this build has the tray off. Building the tray with its
    // menu when it is on belongs to the tray facility.
    app.remove_tray("kezo-tray");

    // Activation shortcut: this build configures none; the global-shortcut
    // facility registers it when one is set.

    if (!context.start_hidden) {
        reveal_main_window_later(main_window.value(), context.start_fullscreen,
                                 context.main_window_shown);
    }
    return success();
}

}  // namespace kezo
