// A link clicked in a cross-origin subframe reaches the top page's receiver
// and opens outside, through the top frame's native handle.

#include "vessa/shell_open.h"

#include "bridge_fixture.h"

namespace {

using FrameLinksTest = PageBridgeTest;

// Looks a runtime script up by name and adds it to the view's content manager, which keeps its own
// reference. The source is a string_view, so it is copied into a std::string to get the
// terminating null the C function needs.
void add_script(WebKitWebView* view, const char* name, WebKitUserContentInjectedFrames frames) {
    std::optional<std::string_view> source = kezo::page_runtime::script_named(name);
    ASSERT_TRUE(source) << name;
    WebKitUserScript* script =
        webkit_user_script_new(std::string(*source).c_str(), frames,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
    webkit_user_script_unref(script);
}

// The test sends no click of its own: it loads the page, then runs the main loop until the opener
// is called.
TEST_F(FrameLinksTest, AFramesExternalLinkOpensOutside) {
    std::vector<std::string> opened;
    extra_plugins_["shell"] =
        vessa::shell_plugin([&opened](const std::string& uri, vessa::Responder responder) {
            opened.push_back(uri);
            responder.resolve(nullptr);
        });
    WebKitWebView* view = make_view("kezo");
    // WebKit runs scripts of the same injection time in the order they were added, so
    // shared_helpers comes first in each frame. The last two go to the top frame alone.
    add_script(view, "shared_helpers", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    add_script(view, "signin_detect", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    add_script(view, "frame_links", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    add_script(view, "native_handle", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    add_script(view, "event", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);

    load(view, "vessa://localhost/framed.html#" + remote_base_ + "/frame-link.html");
    gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (opened.empty() && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    // Comparing the whole list catches a second opening as well as a wrong address; after a
    // timeout the list is empty and this fails.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/elsewhere"}));
    // The fragment holds the remote address given to load, so it is cut off before comparing.
    EXPECT_EQ(run(view, "return location.href.split('#')[0];"), "vessa://localhost/framed.html")
        << "the top page stays";
    EXPECT_TRUE(recorder_.calls.empty());
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
