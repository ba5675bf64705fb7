#pragma once

#include <memory>

#include <webkit2/webkit2.h>

#include "app/media_permission/media_decisions.h"
#include "app/recovery/crash_limit.h"
#include "vessa/application.h"

namespace kezo {

// Per-web-view hooks of the camera and microphone prompt, the load-failure
// page and crash recovery. Each is installed on every web view; their issues
// give them their behaviour.

// What the hooks of one application's web views share: one crash limit for
// all of them, and the user's camera and microphone answers.
struct WebviewHookState {
    std::shared_ptr<CrashLimit> crash_limit;
    std::shared_ptr<MediaDecisions> media_decisions;
    // The crash window is measured on the application's clock, which may go
    // before the view; the steady clock stands in then.
    std::weak_ptr<vessa::Clock> clock;
};

// The application's records, managed here when it has none yet.
WebviewHookState webview_hook_state(vessa::App& app);

// Each connection holds a WebviewHookState of its own (see connect_webview_hooks).
// Returns FALSE to leave the request to the engine, which denies it.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer state) noexcept;
// Returns FALSE to let the engine show its own error page.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, const char* uri, GError* error,
                        gpointer state) noexcept;
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer state) noexcept;

// Connects the three hooks, each with its own copy of `state`, freed with
// the connection.
void connect_webview_hooks(WebKitWebView* view, const WebviewHookState& state);

}  // namespace kezo
