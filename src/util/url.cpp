/*
 * Turns text into Url values on top of GLib's GUri and reads their parts back. Both ways in,
 * parse_url and resolve_url, clean the text, let GLib parse it and pass the answer through
 * adopt_parsed to finish, which checks and normalizes the host. A GUri never changes once made, so
 * copies of a Url share one by reference count, and a changed address is a newly built GUri. A
 * moved-from Url holds null and may only be destroyed or assigned to.
 */
#include "util/url.h"

#include <utility>

#include "vessa/ascii.h"
#include "vessa/url_pattern.h"

namespace kezo {

namespace {

// Escapes in path, query and fragment stay as written, so "%2F" is not mistaken for a separator.
// Scheme normalization lets GLib give schemes it knows, such as http, a "/" for an empty path.
constexpr GUriFlags kFlags =
    static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE);

// Expects a lower-case scheme. For these schemes "\" is read as "/", and finish requires a host
// for each of them but "file".
bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp" || scheme == "file";
}

// The scheme in front of the first ":", when the text starts with one.
std::optional<std::string> leading_scheme(std::string_view text) {
    if (text.empty() || !g_ascii_isalpha(text.front())) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':') {
            return vessa::ascii_lower(text.substr(0, i));
        }
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// What browsers do before parsing: drop surrounding controls and spaces and
// every tab or line break; read "\" as "/" before the query of special schemes.
std::string clean_input(std::string_view text, bool special) {
    // Without the cast, bytes of UTF-8 text would be negative where char is signed and would be
    // stripped as controls.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) {
        text.remove_suffix(1);
    }
    std::string out;
    out.reserve(text.size());
    bool in_path = true;
    for (char c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        if (c == '?' || c == '#') {
            in_path = false;
        }
        out.push_back(special && in_path && c == '\\' ? '/' : c);
    }
    return out;
}

// Needs a non-null error, which GLib sets whenever parsing returns null.
std::string error_text(const GError* error) {
    switch (error->code) {
        case G_URI_ERROR_BAD_PORT:
            return "invalid port number";
        case G_URI_ERROR_BAD_HOST:
            return "invalid domain character";
        case G_URI_ERROR_BAD_SCHEME:
            return "relative URL without a base";
        default:
            return std::string("invalid URL: ") + error->message;
    }
}

// Applied to the decoded host, so an escaped "/" is refused like a plain one. IPv6 addresses
// contain ":" and must skip this test.
bool is_forbidden_host_char(unsigned char c) {
    if (c <= 0x20 || c == 0x7F) {
        return true;
    }
    switch (c) {
        case '#':
        case '%':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// Checks and normalizes the host of a special scheme; other schemes keep
// theirs. Takes over `parsed`.
Result<GUri*> finish(GUri* parsed) {
    // Owning the pointer from the start frees it on each error return; success hands it on with
    // g_steal_pointer or builds a replacement.
    g_autoptr(GUri) uri = parsed;
    std::string scheme = g_uri_get_scheme(uri);
    if (!is_special(scheme) || scheme == "file") {
        return g_steal_pointer(&uri);
    }
    const char* raw_host = g_uri_get_host(uri);
    std::string host = raw_host ? raw_host : "";
    if (host.empty()) {
        return failure<GUri*>("empty host");
    }
    // GUri gives an IPv6 host without its brackets, so a colon sets it apart from a name.
    bool is_ipv6 = host.find(':') != std::string::npos && g_hostname_is_ip_address(host.c_str());
    if (!is_ipv6) {
        g_autofree char* decoded = g_uri_unescape_string(host.c_str(), nullptr);
        if (decoded == nullptr) {
            return failure<GUri*>("invalid domain character");
        }
        host = decoded;
        // Decoding comes first because it can reveal non-ASCII letters, and the character test
        // below must see the final ASCII form: "B%C3%BCcher.example" ends as
        // "xn--bcher-kva.example".
        if (!g_str_is_ascii(host.c_str())) {
            g_autofree char* ascii = g_hostname_to_ascii(host.c_str());
            if (ascii == nullptr) {
                return failure<GUri*>("invalid international domain name");
            }
            host = ascii;
        }
        host = vessa::ascii_lower(host);
        for (char c : host) {
            if (is_forbidden_host_char(static_cast<unsigned char>(c))) {
                return failure<GUri*>("invalid domain character");
            }
        }
    }
    if (raw_host != nullptr && host == raw_host) {
        return g_steal_pointer(&uri);
    }
    return g_uri_build(g_uri_get_flags(uri), g_uri_get_scheme(uri), g_uri_get_userinfo(uri),
                       host.c_str(), g_uri_get_port(uri), g_uri_get_path(uri), g_uri_get_query(uri),
                       g_uri_get_fragment(uri));
}

std::optional<int> default_port(std::string_view scheme) {
    int port = vessa::default_port_of(scheme);
    return port >= 0 ? std::optional<int>(port) : std::nullopt;
}

std::optional<std::string> optional_text(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string(text);
}

}  // namespace

Url::Url(const Url& other) : uri_(g_uri_ref(other.uri_)) {}
Url::Url(Url&& other) noexcept : uri_(std::exchange(other.uri_, nullptr)) {}
// The by-value parameter is already a copy or a moved value; after the swap it releases the old
// reference, and self-assignment keeps the address.
Url& Url::operator=(Url other) noexcept {
    std::swap(uri_, other.uri_);
    return *this;
}
Url::~Url() {
    if (uri_ != nullptr) {
        g_uri_unref(uri_);
    }
}

std::string Url::scheme() const {
    return g_uri_get_scheme(uri_);
}

std::string Url::host() const {
    const char* host = g_uri_get_host(uri_);
    return host ? host : "";
}

std::optional<int> Url::port() const {
    int port = g_uri_get_port(uri_);
    // GLib reports -1 when it has no port for the address.
    if (port >= 0) {
        return port;
    }
    return default_port(scheme());
}

std::string Url::path() const {
    return g_uri_get_path(uri_);
}

std::optional<std::string> Url::query() const {
    return optional_text(g_uri_get_query(uri_));
}

std::optional<std::string> Url::fragment() const {
    return optional_text(g_uri_get_fragment(uri_));
}

// GLib gives the scheme in lower case, so exact comparison is enough.
bool Url::is_http() const {
    std::string s = scheme();
    return s == "http" || s == "https";
}

std::optional<std::string> Url::last_path_segment() const {
    std::string p = path();
    if (p.empty() || p.front() != '/') {
        return std::nullopt;
    }
    // The leading "/" guarantees that rfind finds something: "/a/b.png" gives "b.png", "/a/" an
    // empty segment.
    std::string segment = p.substr(p.rfind('/') + 1);
    if (segment.empty()) {
        return std::nullopt;
    }
    return segment;
}

Url Url::without_credentials_and_fragment() const {
    // The two null arguments are the user info and the fragment.
    return Url(g_uri_build(g_uri_get_flags(uri_), g_uri_get_scheme(uri_), nullptr,
                           g_uri_get_host(uri_), g_uri_get_port(uri_), g_uri_get_path(uri_),
                           g_uri_get_query(uri_), nullptr));
}

std::string Url::to_string() const {
    g_autofree char* text = g_uri_to_string(uri_);
    return text;
}

// What parse_url and resolve_url share: GLib's answer, checked and normalized.
Result<Url> adopt_parsed(GUri* uri, const GError* error) {
    // Takes over `uri`; `error` is only read, and only when `uri` is null.
    if (uri == nullptr) {
        return failure<Url>(error_text(error));
    }
    Result<GUri*> finished = finish(uri);
    if (!finished) {
        return failure<Url>(finished.error());
    }
    return Url(finished.value());
}

Result<Url> parse_url(std::string_view text) {
    // How "\" is read depends on the scheme, so a first pass that leaves it alone serves only to
    // find the scheme.
    std::optional<std::string> scheme = leading_scheme(clean_input(text, false));
    if (!scheme) {
        return failure<Url>("relative URL without a base");
    }
    std::string cleaned = clean_input(text, is_special(*scheme));
    g_autoptr(GError) error = nullptr;
    GUri* uri = g_uri_parse(cleaned.c_str(), kFlags, &error);
    return adopt_parsed(uri, error);
}

Result<Url> resolve_url(const Url& base, std::string_view reference) {
    // A reference without a scheme takes the base's, so the base decides how "\" is read.
    std::string cleaned = clean_input(reference, is_special(base.scheme()));
    g_autoptr(GError) error = nullptr;
    GUri* uri = g_uri_parse_relative(base.gobj(), cleaned.c_str(), kFlags, &error);
    return adopt_parsed(uri, error);
}

std::string origin_of(const Url& url) {
    std::string out = url.scheme() + "://";
    std::string host = url.host();
    out += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::optional<int> port = url.port();
    // A scheme without a default compares unequal to a port that is present, so that port is
    // written.
    if (port && port != default_port(url.scheme())) {
        out += ":" + std::to_string(*port);
    }
    return out;
}

bool same_origin(const Url& a, const Url& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

}  // namespace kezo
