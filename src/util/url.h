#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <glib.h>

#include "util/result.h"

namespace kezo {

// An absolute address, parsed once and kept in its normalized text form:
// scheme and host in lower case, the scheme's default port dropped, "/" for an
// empty path of http(s), characters a browser would escape percent-encoded.
class Url {
  public:
    Url(const Url& other);
    Url(Url&& other) noexcept;
    Url& operator=(Url other) noexcept;
    ~Url();

    std::string scheme() const;
    // Empty for addresses without an authority ("data:", "blob:").
    std::string host() const;
    // The port given or the scheme's default; absent when the scheme has none.
    std::optional<int> port() const;
    // Still percent-encoded, as written.
    std::string path() const;
    std::optional<std::string> query() const;
    std::optional<std::string> fragment() const;
    bool is_http() const;

    // The last segment of a hierarchical path, as written; absent for opaque
    // addresses ("data:", "blob:") and for an empty segment.
    std::optional<std::string> last_path_segment() const;

    // The same address without user name, password and fragment.
    Url without_credentials_and_fragment() const;

    std::string to_string() const;
    GUri* gobj() const { return uri_; }

  private:
    friend Result<Url> parse_url(std::string_view text);
    friend Result<Url> adopt_parsed(GUri* uri, const GError* error);
    explicit Url(GUri* adopted) : uri_(adopted) {}
    GUri* uri_;
};

// Parses an absolute address. Errors read like "relative URL without a base",
// "invalid port number", "empty host" or "invalid domain character".
Result<Url> parse_url(std::string_view text);

// Resolves a reference (absolute, or relative such as "../file") against base.
Result<Url> resolve_url(const Url& base, std::string_view reference);

// "scheme://host[:port]", the port only when it is not the scheme's default.
std::string origin_of(const Url& url);

// Same scheme, host and port, default ports filled in.
bool same_origin(const Url& a, const Url& b);

}  // namespace kezo
