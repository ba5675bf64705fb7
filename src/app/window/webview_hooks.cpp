#include "app/window/webview_hooks.h"

namespace kezo {

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer) noexcept {
    return handle_permission_request(view, request) ? TRUE : FALSE;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char*, GError*, gpointer) noexcept {
    return FALSE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                               gpointer) noexcept {}

}  // namespace kezo
