#include "app/recovery/recovery_handlers.h"

#include <string>

#include "app/recovery/load_failure_page.h"
#include "util/ui_language.h"

namespace kezo {

namespace {

bool ui_is_chinese() {
    return detect_ui_language() != UiLanguage::English;
}

// The failing address is the content address, so the page stands in the
// history in its place; it is also the base, without which the document
// would be about:blank and the page's own reload button would load that.
void load_error_page(WebKitWebView* view, const std::string& address) {
    std::string page = load_failure_page(host_of(address.c_str()), ui_is_chinese());
    webkit_web_view_load_alternate_html(view, page.c_str(), address.c_str(), address.c_str());
}

}  // namespace

bool is_failure_left_to_engine(const GError* error, const char* failing_uri) {
    if (failing_uri != nullptr && g_str_has_prefix(failing_uri, "about:")) {
        return true;
    }
    if (error == nullptr) {
        return false;
    }
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) {
        return true;
    }
    return error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR;
}

bool show_load_failure(WebKitWebView* view, const char* failing_uri, const GError* error) {
    if (is_failure_left_to_engine(error, failing_uri)) {
        return false;
    }
    load_error_page(view, failing_uri != nullptr ? failing_uri : "");
    return true;
}

void recover_from_crash(WebKitWebView* view, bool reload_allowed) {
    if (reload_allowed) {
        webkit_web_view_reload(view);
        return;
    }
    const char* current = webkit_web_view_get_uri(view);
    load_error_page(view, current != nullptr ? current : "");
}

}  // namespace kezo
