/*
 * Connects a web view's permission, load-failure and crash signals to their handlers. Each
 * connection owns a heap copy of the hook state, which GObject passes as the signal's last
 * argument and releases with the closure. The records inside are held by shared pointers, so the
 * copies still refer to the same ones. GObject calls the hooks from C code, which no exception may
 * cross, so each is `noexcept` and runs its body through `vessa::guarded`.
 */
#include "app/window/webview_hooks.h"

#include "app/media_permission/permission_request.h"
#include "app/recovery/recovery_handlers.h"
#include "vessa/guarded.h"

namespace kezo {

namespace {

const WebviewHookState& state_of(gpointer data) {
    return *static_cast<const WebviewHookState*>(data);
}

void drop_state(gpointer data, GClosure*) noexcept {
    delete static_cast<WebviewHookState*>(data);
}

// The cast to GCallback drops the hook's real signature, so nothing checks at compile time that
// its parameters match what `signal` emits, with the state pointer last.
void connect_with_state(WebKitWebView* view, const char* signal, GCallback hook,
                        const WebviewHookState& state) {
    g_signal_connect_data(view, signal, hook, new WebviewHookState(state), &drop_state,
                          static_cast<GConnectFlags>(0));
}

}  // namespace

WebviewHookState webview_hook_state(vessa::App& app) {
    return {app.managed<CrashLimit>(), app.managed<MediaDecisions>(), app.clock()};
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer state) noexcept {
    // A request nobody answers stays pending; the engine's default denies it.
    bool handled = vessa::guarded("A permission request", false, [&] {
        return handle_permission_request(view, request, state_of(state).media_decisions);
    });
    // TRUE ends the signal's emission, so the engine's default handler does not run after a
    // request was handled here.
    return handled ? TRUE : FALSE;
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error,
                        gpointer) noexcept {
    bool shown = vessa::guarded("Showing the load-failure page", false,
                                [&] { return show_load_failure(view, uri, error); });
    return shown ? TRUE : FALSE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer state) noexcept {
    vessa::guarded("Recovering from a web-process crash", [&] {
        const WebviewHookState& hooks = state_of(state);
        // Locking keeps the clock alive while `now` is read, even if the application lets go of it
        // meanwhile.
        std::shared_ptr<vessa::Clock> clock = hooks.clock.lock();
        CrashClock::time_point now = clock ? clock->now() : CrashClock::now();
        recover_from_crash(view, should_reload_after_crash(*hooks.crash_limit, now));
    });
}

void connect_webview_hooks(WebKitWebView* view, const WebviewHookState& state) {
    connect_with_state(view, "permission-request", G_CALLBACK(&on_permission_request), state);
    connect_with_state(view, "load-failed", G_CALLBACK(&on_load_failed), state);
    connect_with_state(view, "web-process-terminated", G_CALLBACK(&on_web_process_terminated),
                       state);
}

}  // namespace kezo
