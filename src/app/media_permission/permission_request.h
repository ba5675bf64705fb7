#pragma once

#include <memory>

#include <webkit2/webkit2.h>

#include "app/media_permission/media_decisions.h"

namespace kezo {

// Answers device-list and camera/microphone requests of a web view by the
// application's `decisions`; gives false for every other kind, which the
// engine then denies.
bool handle_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               const std::shared_ptr<MediaDecisions>& decisions);

}  // namespace kezo
