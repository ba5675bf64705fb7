/*
 * Parses address patterns into components and tests addresses against them. Parsing walks the text
 * once from left to right, with a shared cursor that each component leaves on its stop character.
 * Scheme and host are lowercased and a default port is dropped, and matching brings the address
 * into the same form before it compares. Scheme, host and port must be equal, while path, search
 * and hash are compared as globs.
 */
#include "vessa/url_pattern.h"

#include <algorithm>
#include <cctype>

#include <glib.h>

#include "vessa/ascii.h"

namespace vessa {

namespace {

// A letter first, then letters, digits, "+", "-" or "."; so "1http" is refused. The casts to
// unsigned char matter because the ctype functions are undefined for negative values.
bool valid_scheme(std::string_view scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) {
        return false;
    }
    return std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

int default_port_of(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    return -1;
}

// Needs at least one piece, which component() guarantees. "/a*b*c" has the pieces "/a", "b" and
// "c": in "/axbyc" the search for "b" starts at 2, finds it at 3 and stays before 5, where the
// tail "c" begins.
bool UrlPattern::Glob::matches(std::string_view value) const {
    // Without a wildcard the whole value must be equal.
    if (pieces.size() == 1) {
        return value == pieces[0];
    }
    // pieces.front() anchors the start, pieces.back() the end, the rest float.
    const std::string& first = pieces.front();
    const std::string& last = pieces.back();
    // The length test keeps head and tail from sharing characters: "/aa*aa" must not match "/aaa",
    // though that both starts with "/aa" and ends with "aa".
    if (value.size() < first.size() + last.size() || value.substr(0, first.size()) != first ||
        value.substr(value.size() - last.size()) != last) {
        return false;
    }
    std::size_t at = first.size();
    const std::size_t end = value.size() - last.size();
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        // Taking the leftmost hit leaves the most room for the later pieces, so no backtracking is
        // needed. The cut at `end` keeps a floating piece out of the tail.
        std::size_t found = value.substr(0, end).find(pieces[i], at);
        if (found == std::string_view::npos) {
            return false;
        }
        at = found + pieces[i].size();
    }
    return true;
}

struct UrlPatternParser {
    std::string_view text;
    std::size_t at = 0;

    Status fail(const std::string& reason) const {
        return failure("invalid URL pattern `" + std::string(text) + "`: " + reason);
    }

    // Reads one component up to an unescaped stop character.
    Result<UrlPattern::Glob> component(std::string_view stops) {
        // There is one piece from the start, so an empty component still yields one empty piece.
        // Each "*" opens another: "/a*" becomes "/a" and "", and the empty last piece accepts any
        // ending.
        UrlPattern::Glob glob;
        glob.pieces.emplace_back();
        while (at < text.size() && stops.find(text[at]) == std::string_view::npos) {
            char c = text[at++];
            if (c == '\\') {
                if (at == text.size()) {
                    return failure<UrlPattern::Glob>(fail("dangling escape").error());
                }
                // The escaped character is taken before the loop tests for stops or wildcards
                // again, so "\*" is a plain star and "\?" does not end a path.
                glob.pieces.back().push_back(text[at++]);
                continue;
            }
            if (c == '*') {
                glob.pieces.emplace_back();
                continue;
            }
            // Group syntax is refused rather than taken literally; an escaped bracket is still
            // accepted.
            if (c == '(' || c == ')' || c == '{' || c == '}') {
                return failure<UrlPattern::Glob>(
                    fail(std::string("unsupported character `") + c + "`").error());
            }
            glob.pieces.back().push_back(c);
        }
        return glob;
    }
};

Result<UrlPattern> UrlPattern::parse(std::string_view text) {
    UrlPatternParser parser{text};
    UrlPattern pattern;
    pattern.text_ = std::string(text);

    std::size_t scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos || !valid_scheme(text.substr(0, scheme_end))) {
        return failure<UrlPattern>(parser.fail("expected scheme://host").error());
    }
    pattern.scheme_ = ascii_lower(text.substr(0, scheme_end));
    parser.at = scheme_end + 3;

    Result<Glob> host = parser.component(":/?#");
    if (!host) {
        return failure<UrlPattern>(host.error());
    }
    if (host->pieces.size() != 1 || host->pieces[0].empty()) {
        return failure<UrlPattern>(parser.fail("the host must be a literal name").error());
    }
    pattern.host_ = ascii_lower(host->pieces[0]);

    if (parser.at < text.size() && text[parser.at] == ':') {
        ++parser.at;
        std::size_t start = parser.at;
        while (parser.at < text.size() &&
               std::isdigit(static_cast<unsigned char>(text[parser.at]))) {
            ++parser.at;
        }
        std::string_view digits = text.substr(start, parser.at - start);
        bool at_stop = parser.at == text.size() || text[parser.at] == '/' ||
                       text[parser.at] == '?' || text[parser.at] == '#';
        // The order matters: std::stoi throws on empty text and could overflow on long text, so it
        // runs only on one to five digits. "65535" passes and "65536" does not.
        if (digits.empty() || digits.size() > 5 || !at_stop ||
            std::stoi(std::string(digits)) > 65535) {
            return failure<UrlPattern>(parser.fail("invalid port number").error());
        }
        int port = std::stoi(std::string(digits));
        if (port != default_port_of(pattern.scheme_)) {
            pattern.port_ = port;
        }
    }

    Result<Glob> path = parser.component("?#");
    if (!path) {
        return failure<UrlPattern>(path.error());
    }
    pattern.path_ = std::move(path.value());
    if (pattern.path_.pieces.size() == 1 && pattern.path_.pieces[0].empty()) {
        pattern.path_.pieces[0] = "/";
    }
    if (pattern.path_.pieces[0].empty() || pattern.path_.pieces[0][0] != '/') {
        return failure<UrlPattern>(parser.fail("the path must start with /").error());
    }

    // A "?" with nothing after it stores an empty glob, which matches only an empty search;
    // without the "?" the member stays unset and matches any search.
    if (parser.at < text.size() && text[parser.at] == '?') {
        ++parser.at;
        Result<Glob> search = parser.component("#");
        if (!search) {
            return failure<UrlPattern>(search.error());
        }
        pattern.search_ = std::move(search.value());
    }
    if (parser.at < text.size() && text[parser.at] == '#') {
        ++parser.at;
        Result<Glob> hash = parser.component("");
        if (!hash) {
            return failure<UrlPattern>(hash.error());
        }
        pattern.hash_ = std::move(hash.value());
    }
    return pattern;
}

bool UrlPattern::matches(std::string_view url) const {
    std::string owned(url);
    // The encoded flag keeps percent escapes as they are in the address, so a pattern has to spell
    // them the same way.
    g_autoptr(GUri) uri = g_uri_parse(
        owned.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE),
        nullptr);
    if (uri == nullptr) {
        return false;
    }
    std::string scheme = ascii_lower(g_uri_get_scheme(uri));
    const char* raw_host = g_uri_get_host(uri);
    std::string host = ascii_lower(raw_host != nullptr ? raw_host : "");
    if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    int port = g_uri_get_port(uri);
    // An explicit default port and an omitted one both end up as -1, the value that an unset port_
    // is compared as.
    if (port == default_port_of(scheme)) {
        port = -1;
    }
    std::string path = g_uri_get_path(uri);
    if (path.empty()) {
        path = "/";
    }
    const char* query = g_uri_get_query(uri);
    const char* fragment = g_uri_get_fragment(uri);
    // A missing query and an empty one are treated alike; the same goes for the fragment.
    std::string search = query != nullptr ? query : "";
    std::string hash = fragment != nullptr ? fragment : "";

    if (scheme != scheme_ || host.empty() || host != host_ || port != port_.value_or(-1)) {
        return false;
    }
    if (!path_.matches(path)) {
        return false;
    }
    if (search_ && !search_->matches(search)) {
        return false;
    }
    return !hash_ || hash_->matches(hash);
}

}  // namespace vessa
