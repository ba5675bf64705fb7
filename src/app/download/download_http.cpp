/*
 * Supplies what a download needs to speak HTTP: the libsoup session, the request header values and
 * the text for a status code. `same_origin_page_url` decides whether the page may serve as
 * referrer at all, and `download_request_headers` then cuts that address down to suit each target.
 * The header functions keep no state and answer an unsuitable value by leaving it out, not by
 * failing. Only the shared session lives on between calls.
 */
#include "app/download/download_http.h"

#include <mutex>

namespace kezo {

namespace {

// Limits the time a socket may stay silent, not the whole transfer, so a slow download may take
// hours as long as bytes keep coming.
constexpr unsigned kStallSeconds = 60;

struct StatusPhrase {
    unsigned code;
    const char* phrase;
};

// `http_status_text` searches this table from the top; a code without a row, such as 306, gets the
// unknown text.
constexpr StatusPhrase kStatusPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

Result<vessa::GObjectPtr<SoupSession>> build_client(unsigned stall_seconds) {
    // The first null is the value of "user-agent", so the session adds none of its own; the second
    // one ends the option list.
    auto session = vessa::GObjectPtr<SoupSession>::adopt(
        soup_session_new_with_options("timeout", stall_seconds, "user-agent", nullptr, nullptr));
    if (!session) {
        return failure<vessa::GObjectPtr<SoupSession>>(
            "Failed to build download HTTP client: the session could not be created");
    }
    // The body is stored exactly as the server sent it.
    soup_session_remove_feature_by_type(session.get(), SOUP_TYPE_CONTENT_DECODER);
    soup_session_remove_feature_by_type(session.get(), SOUP_TYPE_CONTENT_SNIFFER);
    // A jar would store cookies from responses and send them later, beside the Cookie header the
    // caller builds.
    soup_session_remove_feature_by_type(session.get(), SOUP_TYPE_COOKIE_JAR);
    return session;
}

}  // namespace

Result<vessa::GObjectPtr<SoupSession>> make_download_client(unsigned stall_seconds) {
    return build_client(stall_seconds);
}

// A failed build is kept just like a session, so later calls return the same error and do not try
// again. Threads that arrive during the first build wait for it.
Result<vessa::GObjectPtr<SoupSession>> shared_download_client() {
    static std::once_flag once;
    static std::optional<Result<vessa::GObjectPtr<SoupSession>>> client;
    std::call_once(once, [] { client.emplace(build_client(kStallSeconds)); });
    return *client;
}

// Refuses control characters, above all CR and LF, which would end the header line early. Tab is
// allowed, bytes from 0x80 up pass, and an empty value is valid.
bool is_valid_header_value(std::string_view value) {
    for (char c : value) {
        // Where `char` is signed, a byte such as 0xE4 would be negative and be refused as a
        // control character without this cast.
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

// Returns the page's address as the parser writes it, not the current one. Credentials and
// fragment may still be in it; `referer_for` removes them.
std::optional<std::string> same_origin_page_url(const std::optional<std::string>& page_url,
                                                const std::optional<std::string>& current_url) {
    if (!page_url || !current_url) {
        return std::nullopt;
    }
    Result<Url> page = parse_url(*page_url);
    if (!page) {
        return std::nullopt;
    }
    Result<Url> current = parse_url(*current_url);
    if (!current || !current->is_http()) {
        return std::nullopt;
    }
    if (!same_origin(page.value(), current.value())) {
        return std::nullopt;
    }
    return page->to_string();
}

// The joined value is checked as a whole, so one cookie with a forbidden byte drops the header for
// all of them.
std::optional<std::string> cookie_header_value(const std::vector<Cookie>& cookies) {
    if (cookies.empty()) {
        return std::nullopt;
    }
    std::string value;
    for (const Cookie& cookie : cookies) {
        // After the first cookie `value` holds at least "=", so even a cookie with an empty name
        // and value is followed by a separator.
        if (!value.empty()) {
            value += "; ";
        }
        value += cookie.name + "=" + cookie.value;
    }
    if (!is_valid_header_value(value)) {
        return std::nullopt;
    }
    return value;
}

namespace {

// Take an https page /a?x=1#top as referrer. A target of the same origin gets the address without
// "#top", an https target elsewhere gets only the page's origin and "/", and an http target gets
// nothing.
std::optional<std::string> referer_for(const std::optional<std::string>& referrer,
                                       const Url& target) {
    if (!referrer) {
        return std::nullopt;
    }
    Result<Url> parsed = parse_url(*referrer);
    if (!parsed || !parsed->is_http() || !target.is_http()) {
        return std::nullopt;
    }
    // Stripped before the comparison because the same-origin case returns the whole address.
    Url from = parsed->without_credentials_and_fragment();
    if (same_origin(from, target)) {
        return from.to_string();
    }
    if (from.scheme() == "https" && target.scheme() == "http") {
        return std::nullopt;
    }
    return origin_of(from) + "/";
}

}  // namespace

// The referrer depends on `target`, so the headers must be worked out again for each redirect.
// `cookie` is taken over unchecked: pass a value from `cookie_header_value`, which has tested it.
// A user agent that cannot be sent is left out and the other headers remain.
DownloadRequestHeaders download_request_headers(const std::optional<std::string>& cookie,
                                                const std::optional<std::string>& user_agent,
                                                const std::optional<std::string>& referrer,
                                                const Url& target) {
    DownloadRequestHeaders headers;
    headers.cookie = cookie;
    if (user_agent && is_valid_header_value(*user_agent)) {
        headers.user_agent = user_agent;
    }
    std::optional<std::string> referer = referer_for(referrer, target);
    if (referer && is_valid_header_value(*referer)) {
        headers.referer = referer;
    }
    return headers;
}

// 404 gives "404 Not Found" and 599 gives "599 <unknown status code>".
std::string http_status_text(unsigned code) {
    for (const StatusPhrase& known : kStatusPhrases) {
        if (known.code == code) {
            return std::to_string(code) + " " + known.phrase;
        }
    }
    return std::to_string(code) + " <unknown status code>";
}

}  // namespace kezo
