/*
 * Turns the configured web start pages into origin patterns and makes a capability that applies to
 * them. remote_ipc_patterns parses each page's URL, checks that it names one literal HTTP or HTTPS
 * host, and writes the pattern; the first bad URL fails the whole list.
 * configured_origins_capability then takes such a list and puts it on a copy of the compiled-in
 * capability.
 */
#include "lib/remote_ipc.h"

#include <algorithm>

#include <glib.h>

#include "context/permissions.h"

namespace kezo {

namespace {

struct ParsedStart {
    std::string scheme;
    std::string host;
    // -1 is GLib's value for a URL without a port.
    int port = -1;
};

Result<ParsedStart> parse_start_url(const std::string& url) {
    std::string trimmed = url;
    // For blank text the first search gives npos and erases everything; the second gives npos + 1,
    // which wraps to 0 and is valid on an empty string.
    trimmed.erase(0, trimmed.find_first_not_of(" \t\n\r\f"));
    trimmed.erase(trimmed.find_last_not_of(" \t\n\r\f") + 1);
    // Checked ahead of g_uri_parse so that text without a scheme gets this fixed message instead
    // of GLib's own.
    if (g_uri_peek_scheme(trimmed.c_str()) == nullptr) {
        return failure<ParsedStart>("relative URL without a base");
    }
    GError* error = nullptr;
    GUri* uri = g_uri_parse(
        trimmed.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE),
        &error);
    if (uri == nullptr) {
        std::string text = error->message;
        bool port_fault = g_error_matches(error, G_URI_ERROR, G_URI_ERROR_BAD_PORT);
        g_error_free(error);
        return failure<ParsedStart>(port_fault ? "invalid port number" : text);
    }
    ParsedStart start;
    gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
    start.scheme = scheme;
    g_free(scheme);
    // The host belongs to uri, so it has to be copied before the unref below.
    const char* host = g_uri_get_host(uri);
    if (host != nullptr) {
        gchar* lowered = g_ascii_strdown(host, -1);
        start.host = lowered;
        g_free(lowered);
    }
    start.port = g_uri_get_port(uri);
    g_uri_unref(uri);
    return start;
}

}  // namespace

Result<std::vector<std::string>> remote_ipc_patterns(const KezoConfig& config) {
    std::vector<std::string> patterns;
    for (const WindowConfig& window : config.windows) {
        if (window.url_type != "web") {
            continue;
        }
        Result<ParsedStart> start = parse_start_url(window.url);
        if (!start) {
            return failure<std::vector<std::string>>(start.error());
        }
        if (start->host.empty()) {
            return failure<std::vector<std::string>>("Remote IPC requires a hostname");
        }
        bool http = start->scheme == "http" || start->scheme == "https";
        // These characters could act as pattern syntax, so a host such as *.example.com is refused
        // instead of matching many hosts.
        if (!http || start->host.find_first_of("*?(){}\\") != std::string::npos) {
            return failure<std::vector<std::string>>(
                "Remote IPC requires a literal HTTP or HTTPS origin");
        }
        std::string host = start->host;
        if (host.find(':') != std::string::npos) {
            host = "[" + host + "]";
        }
        std::string pattern = start->scheme + "://";
        for (char c : host) {
            if (c == ':') {
                pattern += "\\:";
            } else {
                pattern += c;
            }
        }
        if (start->port != -1 && start->port != vessa::default_port_of(start->scheme)) {
            pattern += ":" + std::to_string(start->port);
        }
        pattern += "/*";
        Result<vessa::UrlPattern> checked = vessa::UrlPattern::parse(pattern);
        if (!checked) {
            return failure<std::vector<std::string>>(checked.error());
        }
        if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end()) {
            patterns.push_back(pattern);
        }
    }
    return patterns;
}

Result<vessa::Capability> configured_origins_capability(const std::vector<std::string>& patterns) {
    Result<vessa::Capability> capability = vessa::read_capability(capability_text());
    if (!capability) {
        return capability;
    }
    // The permissions stay as parsed; only the identity and the places where they apply are
    // replaced, with local pages switched off.
    capability->identifier = "kezo-configured-origins";
    capability->local = false;
    capability->remote_urls = patterns;
    return capability;
}

}  // namespace kezo
