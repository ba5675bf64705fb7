#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <webkit2/webkit2.h>

#include "app/window/webview_hooks.h"
#include "util/config.h"
#include "util/result.h"
#include "vessa/app_config.h"
#include "vessa/application.h"
#include "vessa/webview_builder.h"

namespace kezo {

// What a caller hands the window builder.
struct WindowRequest {
    std::string start_address;
    std::optional<vessa::PopupFeatures> popup_features;
    std::string label;
    bool show_at_once = false;
};

Result<vessa::WindowHandle> open_configured_window(vessa::App& app, const KezoConfig& kezo_config,
                                                   const vessa::AppConfig& app_config,
                                                   const std::string& label);

Result<vessa::WindowHandle> build_webview_window(vessa::App& app, const KezoConfig& kezo_config,
                                                 const vessa::AppConfig& app_config,
                                                 WindowRequest request);

// One initialization script, by the page-runtime name it was looked up with.
struct InjectionRow {
    std::string name;
    std::string source;
    vessa::ScriptFrames frames;
};

using ScriptLookup = std::function<std::optional<std::string_view>(std::string_view name)>;

// The scripts every page gets, in their fixed order; a page-runtime script
// that is not compiled in is left out.
std::vector<InjectionRow> initialization_scripts(const KezoConfig& config,
                                                 const ScriptLookup& lookup);

// "window.kezoConfig = {...}" with `site_styles` always true.
std::string configuration_script(const WindowConfig& window);

std::string window_title(const WindowConfig& window, const vessa::AppConfig& app_config);

struct MonitorSize {
    int physical_width = 0;
    int physical_height = 0;
    int scale = 1;
};

// The configured size, kept inside the monitor (40 pixels kept free below).
std::pair<double, double> inner_size_for(const WindowConfig& window,
                                         const std::optional<MonitorSize>& monitor);
std::optional<std::pair<double, double>> minimum_inner_size(const WindowConfig& window);

// The web views' data folder, created when missing.
Result<std::string> ensure_webview_data_dir(const KezoConfig& kezo_config,
                                            const vessa::AppConfig& app_config);

// Media stream and WebRTC on; the permission, load-failure and crash hooks
// connected over the application's shared `state`.
void configure_webkit_view(WebKitWebView* view, const WebviewHookState& state);

// Gives every web view the application makes, popups included, that set-up
// and the engine-download handler before its first load starts.
void attach_webview_hooks(vessa::App& app);

}  // namespace kezo
