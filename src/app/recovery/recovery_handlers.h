#pragma once

#include <webkit2/webkit2.h>

namespace kezo {

// Failures WebKit keeps: cancelled loads, policy and plug-in outcomes (a link
// that became a download, say) and "about:" addresses.
bool is_failure_left_to_engine(const GError* error, const char* failing_uri);

// Shows the error page in place of the failed address; false when the
// failure is left to WebKit.
bool show_load_failure(WebKitWebView* view, const char* failing_uri, const GError* error);

// Reloads after a web-process crash while the limit allows, else shows the
// error page for the current address.
void recover_from_crash(WebKitWebView* view, bool reload_allowed);

}  // namespace kezo
