/*
 * Checks URL parsing, resolving and comparing through the text that comes out: parse_url results
 * are written back with to_string, and failures are matched by their exact error text. Later tests
 * feed parsed URLs to resolve_url, origin_of and same_origin, so they depend on the normal form
 * that the first test fixes.
 */
#include <gtest/gtest.h>

#include "util/url.h"

namespace kezo {
namespace {

// Scheme and host become lower case, a default port is dropped and outer whitespace is trimmed. A
// space in the path becomes %20, but an existing %20 is not escaped again. Backslashes turn into
// slashes only before the query.
TEST(Url, ParsesAndNormalizes) {
    const std::pair<const char*, const char*> cases[] = {
        {"HTTP://Example.COM:80", "http://example.com/"},
        {"https://a.b:443/x?q#f", "https://a.b/x?q#f"},
        {"  http://h/a b\t\n", "http://h/a%20b"},
        {"http://h/%20x#frag", "http://h/%20x#frag"},
        {"http:\\\\h\\p?a\\b", "http://h/p?a\\b"},
        {"http://u:p@h:8080/p", "http://u:p@h:8080/p"},
        {"data:text/plain,hi", "data:text/plain,hi"},
        {"http://[::1]:80/", "http://[::1]/"},
    };
    for (const auto& [given, expected] : cases) {
        Result<Url> url = parse_url(given);
        ASSERT_TRUE(url) << given << ": " << url.error();
        EXPECT_EQ(url->to_string(), expected) << given;
    }
}

// Ports end at 65535, so 99999 gets the same text as the non-numeric x. An empty string counts as
// a relative address.
TEST(Url, RefusesWithClearTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"relative/x", "relative URL without a base"}, {"/abs/path", "relative URL without a base"},
        {"", "relative URL without a base"},           {"http://a:99999/", "invalid port number"},
        {"http://a:x/", "invalid port number"},        {"http:///x", "empty host"},
        {"http://a b/", "invalid domain character"},
    };
    for (const auto& [given, expected] : cases) {
        Result<Url> url = parse_url(given);
        ASSERT_FALSE(url) << given;
        EXPECT_EQ(url.error(), expected) << given;
    }
}

// The last base segment, c, is dropped first, so ../file climbs from /a/b/ to /a/file. A lone
// query keeps the whole path and replaces only q.
TEST(Url, ResolvesReferences) {
    Url base = parse_url("http://h:81/a/b/c?q").value();
    const std::pair<const char*, const char*> cases[] = {
        {"../file", "http://h:81/a/file"}, {"/root", "http://h:81/root"},
        {"//other/x", "http://other/x"},   {"?only", "http://h:81/a/b/c?only"},
        {"https://s/", "https://s/"},      {"ftp://f/x", "ftp://f/x"},
    };
    for (const auto& [reference, expected] : cases) {
        Result<Url> url = resolve_url(base, reference);
        ASSERT_TRUE(url) << reference << ": " << url.error();
        EXPECT_EQ(url->to_string(), expected) << reference;
    }
    // An absolute reference ignores the base but still passes the port check.
    EXPECT_EQ(resolve_url(base, "http://x:70000/").error(), "invalid port number");
}

TEST(Url, OriginsAndParts) {
    // Port 443 is the default for https, so it is missing from the origin below and the URL
    // matches one written without a port.
    Url a = parse_url("https://u:p@Site.test:443/p/q.png?x=1#top").value();
    EXPECT_EQ(origin_of(a), "https://site.test");
    EXPECT_EQ(origin_of(parse_url("http://h:8080/").value()), "http://h:8080");
    EXPECT_TRUE(same_origin(a, parse_url("https://site.test/other").value()));
    // Scheme and port each break the match on their own, even with the same host.
    EXPECT_FALSE(same_origin(a, parse_url("http://site.test/").value()));
    EXPECT_FALSE(same_origin(a, parse_url("https://site.test:8443/").value()));
    EXPECT_EQ(a.without_credentials_and_fragment().to_string(), "https://site.test/p/q.png?x=1");
    EXPECT_EQ(a.last_path_segment(), "q.png");
    // The trailing slash leaves an empty last segment, which is reported as no name. The blob
    // address gives none either, though its text ends in /uuid.
    EXPECT_EQ(parse_url("http://h/dir/").value().last_path_segment(), std::nullopt);
    EXPECT_EQ(parse_url("blob:http://h/uuid").value().last_path_segment(), std::nullopt);
    // The segment comes back still encoded: %23 stays as it is and does not become a number sign.
    EXPECT_EQ(parse_url("http://h/a%20b%23c").value().last_path_segment(), "a%20b%23c");
}

}  // namespace
}  // namespace kezo
