#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libsoup/soup.h>

#include "app/download/download_host.h"
#include "util/result.h"
#include "util/url.h"
#include "vessa/gobject_ptr.h"

namespace kezo {

// The one HTTP client of all downloads, built on first use: no redirects
// (downloads follow them by hand), no cookie jar (the caller sends the web
// view's cookies), no content decoding (the file holds the bytes the server
// sent), certificates checked, the default proxy resolver, no user agent of
// its own. Its socket timeout makes a transfer without progress fail.
// Errors: "Failed to build download HTTP client: {error}", every time.
Result<vessa::GObjectPtr<SoupSession>> shared_download_client();

// A client with those settings and another no-progress time-out, for tests.
Result<vessa::GObjectPtr<SoupSession>> make_download_client(unsigned stall_seconds);

// The headers one request of a download sends (the client adds its defaults).
struct DownloadRequestHeaders {
    std::optional<std::string> cookie;
    std::optional<std::string> user_agent;
    std::optional<std::string> referer;
};

// The page address as referrer candidate: only when both are given, the
// current address is http(s) and the two share an origin.
std::optional<std::string> same_origin_page_url(const std::optional<std::string>& page_url,
                                                const std::optional<std::string>& current_url);

// "name=value; name=value", or nothing for no cookies or a value that
// cannot be sent as a header.
std::optional<std::string> cookie_header_value(const std::vector<Cookie>& cookies);

// The strict-origin-when-cross-origin referrer rule and the user agent.
DownloadRequestHeaders download_request_headers(const std::optional<std::string>& cookie,
                                                const std::optional<std::string>& user_agent,
                                                const std::optional<std::string>& referrer,
                                                const Url& target);

// Bytes that may stand in an HTTP header value.
bool is_valid_header_value(std::string_view value);

// "404 Not Found", or "{code} <unknown status code>".
std::string http_status_text(unsigned code);

}  // namespace kezo
