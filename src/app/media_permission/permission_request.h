#pragma once

#include <webkit2/webkit2.h>

namespace kezo {

// Answers device-list and camera/microphone requests of a web view; gives
// false for every other kind, which the engine then denies.
bool handle_permission_request(WebKitWebView* view, WebKitPermissionRequest* request);

}  // namespace kezo
