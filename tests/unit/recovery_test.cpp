/*
 * Covers recovery after a page crashes or fails to load: how often a crash may lead to a reload,
 * what the error page contains, and which load errors are left to WebKit. Nothing here needs a web
 * view, since times are passed in, the page is returned as a string and the GError values are made
 * by hand. The crash limit is the one part that keeps state between calls.
 */
#include <cstring>

#include <gtest/gtest.h>

#include <webkit2/webkit2.h>

#include "app/recovery/crash_limit.h"
#include "app/recovery/load_failure_page.h"
#include "app/recovery/recovery_handlers.h"

namespace kezo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(CrashLimit, RecentMeansYoungerThanAMinute) {
    // A fixed start keeps the test independent of the real clock. The period is open at its end:
    // 59.999 seconds is still recent and exactly 60 is not.
    CrashClock::time_point t0{};
    EXPECT_TRUE(is_recent_crash(t0, t0));
    EXPECT_TRUE(is_recent_crash(t0, t0 + seconds(60) - milliseconds(1)));
    EXPECT_FALSE(is_recent_crash(t0, t0 + seconds(60)));
    EXPECT_FALSE(is_recent_crash(t0, t0 + seconds(61)));
}

TEST(CrashLimit, TwoReloadsPerMinuteThenTheOldestAges) {
    CrashClock::time_point t0{};
    CrashLimit limit;
    // The rows build on one another, because one limit object sees them all in this order. If the
    // refused crash at 20 were recorded, the one at 61 would find both 10 and 20 recent and be
    // refused too.
    const std::pair<int, bool> crashes[] = {
        {0, true},    // first crash reloads
        {10, true},   // second too
        {20, false},  // third within a minute of both: error page, not recorded
        {61, true},   // the crash at 0 has aged out; only the one at 10 is recent
        {62, false},  // 10 and 61 are both recent
        {130, true},  // all aged out
    };
    for (const auto& [at, expected] : crashes) {
        EXPECT_EQ(limit.should_reload(t0 + seconds(at)), expected) << "crash at " << at << " s";
        // The list of times never grows past the number of reloads allowed, however many crashes
        // come in.
        EXPECT_LE(limit.crash_times().size(), CrashLimit::kMaxReloads);
    }
    // At 130 seconds the crashes at 10 and 61 are 120 and 69 seconds old. Both have been dropped,
    // and only the newest is left.
    EXPECT_EQ(limit.crash_times().size(), 1u);
}

TEST(LoadFailurePage, EscapesOnlyMarkupCharactersInOrder) {
    // Quotes stay as they are; the page puts the escaped host between tags, where quotes have no
    // special meaning.
    EXPECT_EQ(escape_html_text("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d\"e'f");
    // The ampersand of text that is already escaped is escaped again, so the reader sees "&lt;"
    // literally. Replacing ampersands after the other characters would damage the entities just
    // written.
    EXPECT_EQ(escape_html_text("&lt;"), "&amp;lt;");
    EXPECT_EQ(escape_html_text(""), "");
}

TEST(LoadFailurePage, HostOfAnAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:9/path?q=1", "127.0.0.1"},
        {"https://User@Example.org/x", "example.org"},
        {"vessa://localhost/game.html", "localhost"},
        {"data:text/plain,hi", ""},
        {"not a url", ""},
        {"", ""},
    };
    // User info and port are dropped and the host is lower-cased; an address without a host gives
    // an empty string.
    for (const auto& [address, host] : cases) {
        EXPECT_EQ(host_of(address), host) << address;
    }
    // Null counts as having no host.
    EXPECT_EQ(host_of(nullptr), "");
}

TEST(LoadFailurePage, EnglishDocumentInOrder) {
    std::string page = load_failure_page("a&b<script>", false);
    const char* in_order[] = {
        "<!doctype html>",
        "<meta charset=\"utf-8\">",
        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">",
        "<title>Can't open this page</title>",
        "<style>",
        "html, body { height: 100%; margin: 0; }",
        "@media (prefers-color-scheme: dark)",
        "</style>",
        "<main>",
        "<h1>Can't open this page</h1>",
        "<p>Check your network, then try again.</p>",
        "<p class=\"host\">a&amp;b&lt;script&gt;</p>",
        "<button onclick=\"location.reload()\">Try Again</button>",
        "</main>",
    };
    // Each search starts where the previous piece ended, so the pieces must appear in this order,
    // not merely somewhere in the page.
    std::size_t at = 0;
    for (const char* piece : in_order) {
        std::size_t found = page.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\n" << page;
        at = found + std::strlen(piece);
    }
    // The host's markup may appear only in its escaped form.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
}

TEST(LoadFailurePage, ChineseTexts) {
    std::string page = load_failure_page("", true);
    EXPECT_NE(page.find("<title>无法打开此页面</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>无法打开此页面</h1>"), std::string::npos);
    EXPECT_NE(page.find("<p>检查网络后再试一次</p>"), std::string::npos);
    // An empty host leaves its paragraph in the page with nothing in it.
    EXPECT_NE(page.find("<p class=\"host\"></p>"), std::string::npos);
    EXPECT_NE(page.find(">重试</button>"), std::string::npos);
    EXPECT_EQ(page.find("Try Again"), std::string::npos);
}

TEST(LoadFailure, WhichFailuresAreLeftToTheEngine) {
    struct Case {
        GQuark domain;
        int code;
        const char* uri;
        bool left;
    };
    // Domain and code are judged together: a cancelled load in WebKit's network domain is left to
    // the engine, while the cancelled code of G_IO_ERROR is not. For "about:blank" even a general
    // network failure is left to it.
    const Case cases[] = {
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "http://a.test/", true},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
         "http://a.test/file.zip", true},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, "http://a.test/", true},
        {WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_FAILED, "http://a.test/", true},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "about:blank", true},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "http://a.test/", false},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, "http://a.test/", false},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "http://127.0.0.1:9/", false},
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, "http://a.test/", false},
        {G_IO_ERROR, G_IO_ERROR_FAILED, nullptr, false},
    };
    for (const Case& c : cases) {
        // The test owns this error and frees it below. EXPECT is used in between because an ASSERT
        // that failed would return early and skip the free.
        GError* error = g_error_new_literal(c.domain, c.code, "x");
        // A null address is allowed and gets no special treatment, unlike "about:blank"; the
        // message prints a placeholder for it.
        EXPECT_EQ(is_failure_left_to_engine(error, c.uri), c.left)
            << g_quark_to_string(c.domain) << " " << c.code << " " << (c.uri ? c.uri : "(none)");
        g_error_free(error);
    }
}

}  // namespace
}  // namespace kezo
