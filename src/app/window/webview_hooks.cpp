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
                               gpointer data) noexcept {
    try {
        std::shared_ptr<vessa::Clock> clock = static_cast<CrashClockRef*>(data)->lock();
        CrashClock::time_point now = clock ? clock->now() : CrashClock::now();
        recover_from_crash(view, should_reload_after_crash(now));
    } catch (...) {
    }
}

void free_crash_clock_ref(gpointer data, GClosure*) noexcept {
    delete static_cast<CrashClockRef*>(data);
}

}  // namespace kezo
