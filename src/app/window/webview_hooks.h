#pragma once

#include <memory>

#include <webkit2/webkit2.h>

#include "app/media_permission/permission_request.h"
#include "vessa/application.h"
#include "vessa/window.h"

namespace kezo {

// Per-web-view hooks of the camera and microphone prompt, the load-failure
// page and crash recovery. Each is installed on every web view; their issues
// give them their behaviour.

// Returns FALSE to leave the request to the engine, which denies it.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer data) noexcept;
// Returns FALSE to let the engine show its own error page.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, const char* uri, GError* error,
                        gpointer data) noexcept;
// `data` is a CrashClockRef: the crash window is measured on the
// application's clock, which may go before the view.
using CrashClockRef = std::weak_ptr<vessa::Clock>;
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) noexcept;
void free_crash_clock_ref(gpointer data, GClosure*) noexcept;

}  // namespace kezo
