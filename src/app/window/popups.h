#pragma once

#include <string>

#include "util/config.h"
#include "vessa/app_config.h"
#include "vessa/application.h"
#include "vessa/webview_builder.h"

namespace kezo {

// One per web view, owned by its new-window handler; it reaches the
// application weakly, as the web view may outlive it.
struct NewWindowContext {
    vessa::AppConfig app_config;
    vessa::AppHandle app;
    KezoConfig kezo_config;
    bool new_window = false;
};

// Without `new_window`, only blank pages a script opens (and requests that
// carry a size) get a popup; the rest are refused.
bool new_window_request_passes(bool new_window, const std::string& url,
                               const vessa::PopupFeatures& features);

vessa::NewWindowResponse on_new_window(const NewWindowContext& context, const std::string& url,
                                       vessa::PopupFeatures features);
void on_popup_title_changed(const vessa::WindowHandle& window, const std::string& title);
bool allow_navigation(const std::string& url);

}  // namespace kezo
