/*
 * Decides whether a page's request for another window becomes a popup, and builds it. A request
 * must pass the policy check and the weak application handle must still resolve; the popup then
 * goes through `build_webview_window` under a numbered label. Every exit short of a built window
 * answers with a denial. The popup starts with the address's host as its title, and later page
 * titles that are not blank replace it.
 */
#include "app/window/popups.h"

#include <cstdio>

#include <glib.h>

#include "app/window/life_cycle.h"
#include "app/window/window_builder.h"

namespace kezo {

namespace {

bool is_blank_page(const std::string& url) {
    // `about:blank` parses to scheme `about` and path `blank`; a fragment, as in
    // `about:blank#top`, is kept apart from the path, so that address still counts as blank.
    g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) {
        return false;
    }
    // Scheme compared as parsed (lower case); the path exactly.
    return g_strcmp0(g_uri_get_scheme(uri), "about") == 0 &&
           g_strcmp0(g_uri_get_path(uri), "blank") == 0;
}

std::optional<std::string> host_of(const std::string& url) {
    g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) {
        return std::nullopt;
    }
    if (const char* name = g_uri_get_host(uri); name != nullptr && *name != '\0') {
        return std::string(name);
    }
    return std::nullopt;
}

bool is_blank_text(const std::string& text) {
    for (char c : text) {
        if (!g_ascii_isspace(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool new_window_request_passes(bool new_window, const std::string& url,
                               const vessa::PopupFeatures& features) {
    return new_window || features.size.has_value() || is_blank_page(url);
}

vessa::NewWindowResponse on_new_window(const NewWindowContext& context, const std::string& url,
                                       vessa::PopupFeatures features) {
    if (!new_window_request_passes(context.new_window, url, features)) {
        return vessa::NewWindowResponse::deny();
    }
    vessa::App* owner = context.app.get();
    if (owner == nullptr) {
        return vessa::NewWindowResponse::deny();
    }
    vessa::App& app = *owner;
    // Popups share their counter with further windows, so popup numbers may skip. A counter value
    // of 3 gives `kezo-popup-3`.
    std::string label =
        kPopupLabelPrefix + std::to_string(next_window_number(multi_window_state(app)));
    WindowRequest request;
    request.start_address = url;
    request.popup_features = std::move(features);
    request.label = label;
    request.show_at_once = true;
    Result<vessa::WindowHandle> window =
        build_webview_window(app, context.kezo_config, context.app_config, std::move(request));
    if (!window) {
        std::fprintf(stderr, "[Kezo] Failed to open requested window: %s\n",
                     window.error().c_str());
        return vessa::NewWindowResponse::deny();
    }
    // An address without a host, such as `about:blank`, leaves the title the builder set.
    if (std::optional<std::string> host = host_of(url)) {
        window->set_title(*host);
    }
    window->focus();
    return vessa::NewWindowResponse::create(window.value());
}

void on_popup_title_changed(const vessa::WindowHandle& window, const std::string& title) {
    // A title of nothing but spaces would wipe the caption, so the host or the earlier page title
    // stays.
    if (is_blank_text(title)) {
        return;
    }
    if (Status set = window.set_title(title); !set) {
        std::fprintf(stderr, "[Kezo] Failed to update the popup title: %s\n", set.error().c_str());
    }
}

bool allow_navigation(const std::string&) {
    return true;
}

}  // namespace kezo
