/*
 * Turns the configured "web" windows into origin patterns and prepares a capability limited to
 * those patterns. setup_app calls the two functions in turn and skips the second when there are no
 * patterns.
 */
#include "startup/remote_ipc.h"

#include <algorithm>

#include "context/permissions.h"
#include "util/url.h"

namespace kezo {

Result<std::vector<std::string>> remote_ipc_patterns(const KezoConfig& config) {
    std::vector<std::string> patterns;
    for (const WindowConfig& window : config.windows) {
        if (window.url_type != "web") {
            continue;
        }
        Result<Url> start = parse_url(window.url);
        if (!start) {
            return failure<std::vector<std::string>>(start.error());
        }
        const std::string scheme = start->scheme();
        std::string host = start->host();
        if (host.empty()) {
            return failure<std::vector<std::string>>("Remote IPC requires a hostname");
        }
        bool http = scheme == "http" || scheme == "https";
        // These characters have a meaning in pattern syntax, so a host containing one could match
        // more than itself.
        if (!http || host.find_first_of("*?(){}\\") != std::string::npos) {
            return failure<std::vector<std::string>>(
                "Remote IPC requires a literal HTTP or HTTPS origin");
        }
        // A colon in the host means an IPv6 literal: "::1" becomes "[::1]" here and "[\:\:1]"
        // after the escaping below.
        if (host.find(':') != std::string::npos) {
            host = "[" + host + "]";
        }
        std::string pattern = scheme + "://";
        for (char c : host) {
            if (c == ':') {
                pattern += "\\:";
            } else {
                pattern += c;
            }
        }
        std::optional<int> port = start->port();
        // Port 443 on https adds nothing to the pattern, while 8443 adds ":8443".
        if (port && *port != vessa::default_port_of(scheme)) {
            pattern += ":" + std::to_string(*port);
        }
        pattern += "/*";
        Result<vessa::UrlPattern> checked = vessa::UrlPattern::parse(pattern);
        if (!checked) {
            return failure<std::vector<std::string>>(checked.error());
        }
        // Two windows on different paths of one origin yield the same pattern, which is kept once
        // at its first position.
        if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end()) {
            patterns.push_back(pattern);
        }
    }
    return patterns;
}

// Reads the compiled-in capability afresh and changes only its name and where it applies; the
// permissions it grants stay as stored.
Result<vessa::Capability> configured_origins_capability(const std::vector<std::string>& patterns) {
    Result<vessa::Capability> capability = vessa::read_capability(capability_text());
    if (!capability) {
        return capability;
    }
    capability->identifier = "kezo-configured-origins";
    capability->local = false;
    capability->remote_urls = patterns;
    return capability;
}

}  // namespace kezo
