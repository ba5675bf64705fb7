#include "app/window/webview_hooks.h"

#include "app/recovery/crash_limit.h"
#include "app/recovery/recovery_handlers.h"

namespace kezo {

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer) noexcept {
    return handle_permission_request(view, request) ? TRUE : FALSE;
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error,
                        gpointer) noexcept {
    try {
        return show_load_failure(view, uri, error) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer) noexcept {
    try {
        recover_from_crash(view, should_reload_after_crash());
    } catch (...) {
    }
}

}  // namespace kezo
