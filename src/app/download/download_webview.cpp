/*
 * Lets the download code run scripts in a web view, read its address and fetch its cookies. Every
 * method first asks the weak reference for a strong one, which keeps the view alive for the length
 * of the call. Cookies arrive through a callback held on the heap until the answer comes, whether
 * from the cookie manager or from an idle source.
 */
#include "app/download/download_webview.h"

#include <libsoup/soup.h>

#include "vessa/guarded.h"

namespace kezo {

namespace {

using CookiesDone = std::function<void(std::vector<Cookie>)>;

void on_cookies(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<CookiesDone> done(static_cast<CookiesDone*>(data));
    vessa::guarded("Reading a download's cookies", [&] {
        // An error gives no cookies; the download goes on without them.
        GList* found = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source),
                                                                result, nullptr);
        std::vector<Cookie> cookies;
        for (GList* item = found; item != nullptr; item = item->next) {
            auto* cookie = static_cast<SoupCookie*>(item->data);
            cookies.push_back({soup_cookie_get_name(cookie), soup_cookie_get_value(cookie)});
        }
        // The finish call hands over both the list and its cookies, so both are freed here, before
        // the callback runs.
        g_list_free_full(found, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        (*done)(std::move(cookies));
    });
}

// Does not free `data`: returning G_SOURCE_REMOVE ends the idle source, and GLib then calls
// `free_cookies_done`. Deleting it here as well would free it twice.
gboolean answer_without_cookies(gpointer data) noexcept {
    vessa::guarded("Reading a download's cookies",
                   [data] { (*static_cast<CookiesDone*>(data))({}); });
    return G_SOURCE_REMOVE;
}

void free_cookies_done(gpointer data) noexcept {
    delete static_cast<CookiesDone*>(data);
}

}  // namespace

Status WebViewDownloadWindow::evaluate_script(const std::string& script) {
    vessa::GObjectPtr<WebKitWebView> view = view_->get();
    if (!view) {
        return failure("the web view is gone");
    }
    // No callback is passed, so success means that the script was handed to the engine, not that
    // it ran without an error.
    webkit_web_view_evaluate_javascript(view.get(), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return success();
}

std::optional<std::string> WebViewDownloadWindow::current_url() {
    vessa::GObjectPtr<WebKitWebView> view = view_->get();
    if (!view) {
        return std::nullopt;
    }
    // The string belongs to the view, so it is copied before the strong reference ends. It is null
    // while no address is loaded.
    const char* uri = webkit_web_view_get_uri(view.get());
    if (uri == nullptr) {
        return std::nullopt;
    }
    return std::string(uri);
}

void WebViewDownloadWindow::cookies_for(const std::string& url, CookiesDone done) {
    vessa::GObjectPtr<WebKitWebView> view = view_->get();
    WebKitWebsiteDataManager* data =
        view ? webkit_web_view_get_website_data_manager(view.get()) : nullptr;
    WebKitCookieManager* manager =
        data ? webkit_website_data_manager_get_cookie_manager(data) : nullptr;
    if (manager == nullptr) {
        // Answer later all the same, as the cookie manager would.
        g_idle_add_full(G_PRIORITY_DEFAULT, &answer_without_cookies,
                        new CookiesDone(std::move(done)), &free_cookies_done);
        return;
    }
    webkit_cookie_manager_get_cookies(manager, url.c_str(), nullptr, &on_cookies,
                                      new CookiesDone(std::move(done)));
}

}  // namespace kezo
