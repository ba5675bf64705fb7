// Load failures and web-process crashes on a real web view with the shell's
// own hooks connected.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/recovery/recovery_handlers.h"
#include "app/window/window_builder.h"
#include "manual_clock.h"
#include "support.h"

namespace {

using kezo::testing::page_json;
using kezo::testing::wait_until;
using namespace std::chrono_literals;

// The crash window's clock, for the whole program: the crash limit is too.
std::shared_ptr<kezo::testing::ManualClock> crash_clock() {
    // Built on the first call and then shared, so the hooks and the test bodies move the same
    // time. It is not set back between tests: a test may rely on the steps it advances itself, not
    // on the absolute time.
    static auto clock = std::make_shared<kezo::testing::ManualClock>();
    return clock;
}

// A port on 127.0.0.1 that was just free and is closed again.
int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port field stays zero from the empty initializer, which makes bind() pick a free port;
    // getsockname() then tells which one it was.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Closed without ever listening, so a connection to the port is refused at once instead of
    // waiting for an answer.
    close(fd);
    // The port is stored in network byte order. Port 8080 is the bytes 1F 90, which a
    // little-endian machine would read as 36895 without ntohs().
    return ntohs(address.sin_port);
}

// Gives each test a fresh web view in an offscreen window and counts the loads that start and
// finish. Tests note a count, act, and wait for it to grow, so a load that ended earlier can't be
// taken for the new one.
class RecoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* locale = g_getenv("LC_ALL");
        // Copied before g_setenv(), which may invalidate the pointer from g_getenv(). An unset
        // variable is kept apart from an empty one, so that TearDown() can restore either.
        saved_lc_all_ = locale != nullptr ? std::optional<std::string>(locale) : std::nullopt;
        // Fixes the language the error page is expected in. A test that wants another one sets it
        // after this and before its load.
        g_setenv("LC_ALL", "C.UTF-8", TRUE);
        context_ = webkit_web_context_new_ephemeral();
        kezo::testing::register_test_scheme(context_);
        // Sinking the floating reference gives the fixture a reference of its own, so the view
        // outlives the window that contains it.
        view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr)));
        kezo::configure_webkit_view(view_, hooks_);
        g_signal_connect(view_, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                             auto* self = static_cast<RecoveryTest*>(data);
                             if (event == WEBKIT_LOAD_STARTED) {
                                 ++self->started_;
                             }
                             // WebKit reports this event after a failed load too, so a refused
                             // address also moves the count.
                             if (event == WEBKIT_LOAD_FINISHED) {
                                 ++self->finished_;
                             }
                         }),
                         this);
        window_ = gtk_offscreen_window_new();
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_show_all(window_);
    }

    void TearDown() override {
        if (saved_lc_all_) {
            g_setenv("LC_ALL", saved_lc_all_->c_str(), TRUE);
        } else {
            g_unsetenv("LC_ALL");
        }
        // Destroying the window drops the container's reference to the view; the fixture's own
        // references to view and context go after it.
        gtk_widget_destroy(window_);
        g_object_unref(view_);
        g_object_unref(context_);
    }

    void load_and_wait(const std::string& uri) {
        // Read before the load is asked for. For a failed address the wait may end with the failed
        // load itself, before the error page is there, so such tests go on to wait for its
        // heading.
        int before = finished_;
        webkit_web_view_load_uri(view_, uri.c_str());
        ASSERT_TRUE(wait_until([&] { return finished_ > before; })) << uri;
    }

    // Text of the first element matching `selector`, as JSON.
    std::string text_of(const std::string& selector) {
        // The selector is pasted between single quotes and so must not contain one. The result is
        // JSON: a missing element gives null, an empty one gives a pair of quotes, and text comes
        // with quotes around it.
        return page_json(view_, "const e = document.querySelector('" + selector +
                                    "'); return e ? e.textContent : null;")
            .value_or("(script failed)");
    }

    std::string page_uri() const {
        // WebKit gives null until the view has an address.
        const char* uri = webkit_web_view_get_uri(view_);
        return uri != nullptr ? uri : "";
    }

    // The records of an application of its own for each test.
    kezo::WebviewHookState hooks_{std::make_shared<kezo::CrashLimit>(),
                                  std::make_shared<kezo::MediaDecisions>(), crash_clock()};
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
    int started_ = 0;
    int finished_ = 0;
    std::optional<std::string> saved_lc_all_;
};

TEST_F(RecoveryTest, RefusedConnectionShowsTheErrorPageInPlaceOfTheAddress) {
    // The query holds percent escapes and an ampersand, so the later comparison shows that the
    // address is kept exactly, neither decoded nor escaped again.
    std::string address = "http://127.0.0.1:" + std::to_string(closed_port()) + "/a?b=%3Ci%3E&c";
    load_and_wait(address);
    ASSERT_TRUE(wait_until([&] { return text_of("h1") != "null"; }));
    EXPECT_EQ(text_of("h1"), "\"Can't open this page\"");
    EXPECT_EQ(text_of("title"), "\"Can't open this page\"");
    EXPECT_EQ(text_of(".host"), "\"127.0.0.1\"");
    EXPECT_EQ(text_of("button"), "\"Try Again\"");
    // The markup equals the text, so the host line holds no child elements.
    EXPECT_EQ(page_json(view_, "return document.querySelector('.host').innerHTML;"),
              "\"127.0.0.1\"");
    EXPECT_EQ(page_uri(), address) << "the failed address stays";

    // The button tries the address again (a failed load, then the page anew).
    int before = finished_;
    page_json(view_, "document.querySelector('button').click(); return true;");
    // Two finishes are needed. If the count was 2, the refused retry makes it 3 and the new error
    // page 4, which is the first value above before + 1.
    ASSERT_TRUE(wait_until([&] { return finished_ > before + 1 && text_of(".host") != "null"; }));
    EXPECT_EQ(page_uri(), address);
    EXPECT_EQ(text_of(".host"), "\"127.0.0.1\"");
}

TEST_F(RecoveryTest, ChineseLocaleGivesTheChineseTexts) {
    // Set after SetUp() has connected the hooks, so the language must be chosen when the error
    // page is made. A zh_TW locale is expected to get these simplified Chinese texts as well.
    g_setenv("LC_ALL", "zh_TW.UTF-8", TRUE);
    load_and_wait("http://127.0.0.1:" + std::to_string(closed_port()) + "/");
    ASSERT_TRUE(wait_until([&] { return text_of("h1") != "null"; }));
    EXPECT_EQ(text_of("h1"), "\"无法打开此页面\"");
    EXPECT_EQ(text_of("p"), "\"检查网络后再试一次\"");
    EXPECT_EQ(text_of("button"), "\"重试\"");
}

TEST_F(RecoveryTest, AStoppedLoadKeepsThePageAsItWas) {
    load_and_wait(std::string(kezo::testing::kTestBase) + "index.html");
    // The list may already hold requests, so the test waits for it to grow rather than to be
    // non-empty.
    std::size_t waiting = kezo::testing::hanging_requests().size();
    webkit_web_view_load_uri(view_, (std::string(kezo::testing::kTestBase) + "hang.html").c_str());
    ASSERT_TRUE(wait_until([&] { return kezo::testing::hanging_requests().size() > waiting; }));
    // Taken once the hanging request has arrived, so that load's own start is already counted and
    // a later increase means another load.
    int started = started_;
    int finished = finished_;
    webkit_web_view_stop_loading(view_);
    // The stopped load ends with its failure; an error page would be a load
    // of its own, begun in the failure handler, so the engine reports its
    // start before it answers the script asked after the end.
    ASSERT_TRUE(wait_until([&] { return finished_ > finished; }));
    // Must stay ahead of the check on started_: waiting for this answer gives the start of an
    // unwanted load time to be reported.
    EXPECT_EQ(text_of("title"), "\"Index\"");
    EXPECT_EQ(started_, started) << "a load began after the stop";
    EXPECT_EQ(text_of(".host"), "null");
}

// Times count from the first crash. Those at 0 s and 20 s are reloaded; those at 40 s and 59.999 s
// get the error page. At 60 s the first has left the window, so one reload is free, and the next
// crash is refused again. Refused crashes must not count, or those at 40 s and 59.999 s would
// still block the reload at 60 s.
TEST_F(RecoveryTest, CrashesReloadTwiceAMinuteThenTheErrorPageStopsTheLoop) {
    std::string index = std::string(kezo::testing::kTestBase) + "index.html";
    load_and_wait(index);
    auto crash = [&] {
        // Either outcome ends in a finished load, the reload or the error page, so true says only
        // that the view recovered; the caller checks what it shows.
        int before = finished_;
        webkit_web_view_terminate_web_process(view_);
        return wait_until([&] { return finished_ > before; });
    };
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(crash()) << "reload after crash " << n;
        EXPECT_EQ(text_of("#p"), "\"index\"") << "crash " << n;
        crash_clock()->advance(20s);
    }
    ASSERT_TRUE(crash());
    EXPECT_EQ(text_of("h1"), "\"Can't open this page\"");
    EXPECT_EQ(text_of(".host"), "\"localhost\"");
    EXPECT_EQ(page_uri(), index);

    // Just inside the first crash's minute: the page again, no reload.
    crash_clock()->advance(19999ms);
    ASSERT_TRUE(crash());
    EXPECT_EQ(text_of("h1"), "\"Can't open this page\"");
    EXPECT_EQ(text_of("#p"), "null");

    // A minute after the first crash one reload is free again.
    load_and_wait(index);
    crash_clock()->advance(1ms);
    ASSERT_TRUE(crash());
    EXPECT_EQ(text_of("#p"), "\"index\"");
    ASSERT_TRUE(crash());
    EXPECT_EQ(text_of("h1"), "\"Can't open this page\"");
}

// A web view of its own web process, with the hooks over `hooks`.
class CrashingView {
  public:
    // Each view gets its own context, so ending its web process leaves the other views' pages
    // running, while views given the same hooks share their crash limit.
    explicit CrashingView(const kezo::WebviewHookState& hooks)
        : context_(webkit_web_context_new_ephemeral()) {
        kezo::testing::register_test_scheme(context_);
        view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr)));
        kezo::configure_webkit_view(view_, hooks);
        // The handler keeps the address of finished_, so the object must stay where it is; copying
        // is deleted below.
        g_signal_connect(view_, "load-changed", G_CALLBACK(&CrashingView::on_load), &finished_);
        window_ = gtk_offscreen_window_new();
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_show_all(window_);
    }
    ~CrashingView() {
        gtk_widget_destroy(window_);
        g_object_unref(view_);
        g_object_unref(context_);
    }
    CrashingView(const CrashingView&) = delete;
    CrashingView& operator=(const CrashingView&) = delete;

    bool load(const std::string& uri) {
        int before = finished_;
        webkit_web_view_load_uri(view_, uri.c_str());
        // False means that no load finished before the wait gave up.
        return wait_until([&] { return finished_ > before; });
    }
    // Ends the web process and gives what the next finished load shows:
    // "index" after a reload, "error page" for the load-failure page.
    std::string crash() {
        int before = finished_;
        webkit_web_view_terminate_web_process(view_);
        if (!wait_until([&] { return finished_ > before; })) {
            return "nothing";
        }
        // A page without this element yields undefined, not a script error, so the test falls
        // through to the heading.
        if (page_json(view_, "return document.getElementById('p')?.textContent;") == "\"index\"") {
            return "index";
        }
        return page_json(view_, "return document.querySelector('h1')?.textContent;") ==
                       "\"Can't open this page\""
                   ? "error page"
                   : "something else";
    }

  private:
    static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer finished) {
        if (event == WEBKIT_LOAD_FINISHED) {
            ++*static_cast<int*>(finished);
        }
    }

    WebKitWebContext* context_;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
    int finished_ = 0;
};

// With two reloads per application, the third crash in the first one is refused although main_a
// itself has crashed only twice. A limit kept per view would reload it, and one shared by both
// applications would refuse main_b at once.
TEST_F(RecoveryTest, EachApplicationCountsTheCrashesOfAllItsViewsAndNoOthers) {
    vessa::App* first = kezo::testing::make_test_app("com.kezo.test.recovery.a", "recovery-a");
    vessa::App* second = kezo::testing::make_test_app("com.kezo.test.recovery.b", "recovery-b");
    kezo::WebviewHookState hooks_a = kezo::webview_hook_state(*first);
    // Asking again for the same application must return the same records, or views opened later
    // would start with a fresh limit.
    EXPECT_EQ(kezo::webview_hook_state(*first).crash_limit, hooks_a.crash_limit);
    EXPECT_EQ(kezo::webview_hook_state(*first).media_decisions, hooks_a.media_decisions);
    kezo::WebviewHookState hooks_b = kezo::webview_hook_state(*second);
    EXPECT_NE(hooks_b.crash_limit, hooks_a.crash_limit);
    EXPECT_NE(hooks_b.media_decisions, hooks_a.media_decisions);

    const std::string index = std::string(kezo::testing::kTestBase) + "index.html";
    CrashingView main_a(hooks_a);
    CrashingView popup_a(hooks_a);
    CrashingView main_b(hooks_b);
    for (CrashingView* view : {&main_a, &popup_a, &main_b}) {
        ASSERT_TRUE(view->load(index));
    }
    // Two crashes in the first application's two views use up its reloads.
    EXPECT_EQ(main_a.crash(), "index");
    EXPECT_EQ(popup_a.crash(), "index");
    EXPECT_EQ(main_a.crash(), "error page");
    // The second application's limit is its own.
    EXPECT_EQ(main_b.crash(), "index");
    EXPECT_EQ(main_b.crash(), "index");
    EXPECT_EQ(main_b.crash(), "error page");
}

TEST_F(RecoveryTest, ACrashedViewWithoutAnAddressGetsAnEmptyHostLine) {
    // Nothing has been loaded yet, which is what leaves the address null.
    ASSERT_EQ(webkit_web_view_get_uri(view_), nullptr);
    int before = finished_;
    // Called directly, without ending a process; with false the handler is expected to show the
    // error page.
    kezo::recover_from_crash(view_, false);
    ASSERT_TRUE(wait_until([&] { return finished_ > before; }));
    EXPECT_EQ(text_of("h1"), "\"Can't open this page\"");
    // A pair of quotes means the element is there but empty; a missing one would give null.
    EXPECT_EQ(text_of(".host"), "\"\"");
}

}  // namespace

int main(int argc, char** argv) {
    // GTK and GoogleTest each take their own options out of argc and argv. GTK must be ready
    // before a fixture creates widgets.
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
