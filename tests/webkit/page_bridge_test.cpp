// The page bridge against the real WebKitGTK.

#include "bridge_fixture.h"
#include "vessa/shell_open.h"

namespace {

// Checks each call from both ends: the answer the page receives, and the command, arguments,
// labels and origin that recorder_ saw.
TEST_F(PageBridgeTest, EveryPageCommandFromTheLocalPageReachesTheHandler) {
    WebKitWebView* view = make_view("kezo");
    load(view, "vessa://localhost/plain.html");
    EXPECT_EQ(run(view, "return window.__VESSA_INTERNALS__.metadata.currentWindow.label;"), "kezo");

    const std::vector<std::string> commands = {
        "download_file",  "send_notification",    "close_notification",  "increment_dock_badge",
        "set_dock_badge", "set_dock_badge_label", "clear_dock_badge",    "update_theme_mode",
        "set_zoom",       "webview_navigate",     "set_title_bar_color", "quit_app",
        "reveal_download"};
    for (const std::string& command : commands) {
        // The test handler echoes the command and the label of the calling window, so a mixed-up
        // answer shows in the comparison.
        json answer = call(view, command, {{"n", 1}});
        EXPECT_EQ(answer,
                  (json{{"ok", true}, {"value", {{"command", command}, {"label", "kezo"}}}}))
            << command;
    }
    // An ASSERT, because the loop below indexes recorder_.calls up to commands.size() and would
    // read past the end if a call were missing.
    ASSERT_EQ(recorder_.calls.size(), commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(recorder_.calls[i].command, commands[i]);
        EXPECT_EQ(recorder_.calls[i].args, (json{{"n", 1}}));
        EXPECT_EQ(recorder_.calls[i].window_label, "kezo");
        EXPECT_EQ(recorder_.calls[i].webview_label, "kezo");
        EXPECT_TRUE(recorder_.calls[i].local);
    }

    // A call without arguments hands the handler an empty object.
    EXPECT_TRUE(run(view,
                    "await window.__VESSA_INTERNALS__.invoke('plugin:window|close');"
                    "return true;"));
    // This is the 14th recorded call, after the 13 in the list, so back() is the one just made.
    EXPECT_EQ(recorder_.calls.back().command, "plugin:window|close");
    EXPECT_EQ(recorder_.calls.back().args, json::object());
}

// Covers refusals made before a handler runs, failures on the handler's side, and arguments that
// cannot leave the page. Page code can rely on one form in all of them: the promise rejects with a
// string, not an Error object.
TEST_F(PageBridgeTest, EveryFailureSettlesWithAPlainString) {
    WebKitWebView* view = make_view("kezo");
    load(view, "vessa://localhost/plain.html");

    EXPECT_EQ(call(view, "plugin:window|destroy", json::object()),
              refused("Command plugin:window|destroy not allowed by ACL"));
    // An unknown command gets the same wording as a forbidden one, since the permission check
    // comes before the handler lookup.
    EXPECT_EQ(call(view, "no_such_command", json::object()),
              refused("Command no_such_command not allowed by ACL"));
    // Has to be checked here, because the calls below pass the permission check and some of them
    // are recorded.
    EXPECT_TRUE(recorder_.calls.empty()) << "refused calls never reach a handler";

    // The mode argument tells the test handler how to behave. A declined command is reported as
    // not found, a different text from the permission refusal above.
    EXPECT_EQ(call(view, "set_dock_badge", {{"mode", "decline"}}),
              refused("Command set_dock_badge not found"));
    // Permitted, but this view has no shell plug-in registered, so the lookup fails.
    // BlankTargetedLinksOpenWithTheDesktop registers one.
    EXPECT_EQ(call(view, "plugin:shell|open", {{"path", "https://example.com/"}}),
              refused("Command plugin:shell|open not found"));
    EXPECT_EQ(call(view, "reveal_download",
                   {{"mode", "reject"}, {"text", "No finished download to show"}}),
              refused("No finished download to show"));
    // A handler that lets go of its responder without answering still settles the promise, so the
    // page does not wait forever.
    EXPECT_EQ(call(view, "update_theme_mode", {{"mode", "drop"}}),
              refused("Command update_theme_mode was dropped without an answer"));
    // The answer may be given on a thread other than the main one and still reaches the page.
    EXPECT_EQ(call(view, "download_file", {{"mode", "worker"}}),
              (json{{"ok", true}, {"value", "answered from a worker"}}));

    // Arguments that cannot be sent reject at once, without a native call.
    std::size_t before = recorder_.calls.size();
    // An object that contains itself cannot be turned into JSON. The script returns 'sent' if the
    // call went through, 'object' for a raw exception, and 'string' for the promised form of
    // rejection.
    json cyclic =
        run(view,
            "const a = {}; a.self = a;"
            "try { await window.__VESSA_INTERNALS__.invoke('set_zoom', a); return 'sent'; }"
            "catch (e) { return typeof e; }");
    EXPECT_EQ(cyclic, "string");
    EXPECT_EQ(recorder_.calls.size(), before);

    // The page cannot swap the IPC object for its own.
    EXPECT_EQ(run(view,
                  "try { window.__VESSA_INTERNALS__ = {}; } catch (e) {}"
                  "delete window.__VESSA_INTERNALS__;"
                  "return typeof window.__VESSA_INTERNALS__.invoke;"),
              "function");
}

// A script that runs before the page's own scripts already finds the IPC object. Its promise is
// parked in window.__early and awaited only after the load, so an answer that arrives in the
// meantime must not be lost.
TEST_F(PageBridgeTest, ACallMadeAtDocumentStartIsAnswered) {
    WebKitWebView* view = make_view("kezo");
    WebKitUserScript* early = webkit_user_script_new(
        "window.__early = window.__VESSA_INTERNALS__.invoke('set_zoom', {percent: 90});",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
        nullptr);
    // Added after make_view, so it runs after the document start scripts already on the manager,
    // and before load, because user scripts apply to documents loaded later. The manager keeps its
    // own reference, which allows the unref below.
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), early);
    webkit_user_script_unref(early);
    load(view, "vessa://localhost/plain.html");
    EXPECT_EQ(run(view, "return await window.__early;"),
              (json{{"command", "set_zoom"}, {"label", "kezo"}}));
}

TEST_F(PageBridgeTest, SubframesHaveNothingToCall) {
    WebKitWebView* view = make_view("kezo");
    load(view, "vessa://localhost/index.html");
    // The frame may still be loading when the top page is done, so the script waits for its load
    // event unless window.attempt already exists there. It then compares what the frame and the
    // top page can see.
    json seen =
        run(view,
            "const frame = document.querySelector('iframe');"
            "if (!frame.contentWindow.attempt) {"
            "  await new Promise(r => frame.addEventListener('load', r, {once: true}));"
            "}"
            "const w = frame.contentWindow;"
            "return {attempt: w.attempt, internals: typeof w.__VESSA_INTERNALS__,"
            "        top: typeof window.__VESSA_INTERNALS__,"
            "        topHandlers: typeof (window.webkit && window.webkit.messageHandlers)};");
    // The frame got through to nothing and has no IPC object, while the top page has one. The last
    // entry shows that the raw WebKit message handlers are hidden from the top page as well, so
    // the IPC object is its only way in.
    EXPECT_EQ(seen, (json{{"attempt", json::array()},
                          {"internals", "undefined"},
                          {"top", "object"},
                          {"topHandlers", "undefined"}}));
    EXPECT_TRUE(recorder_.calls.empty());
}

// Makes the same download_file call before and after a capability is added, with no reload between
// them.
TEST_F(PageBridgeTest, RemotePagesAreRefusedUntilTheirOriginIsConfigured) {
    WebKitWebView* view = make_view("kezo");
    load(view, remote_base_ + "/start.html");
    EXPECT_EQ(call(view, "download_file", {{"url", "http://127.0.0.1/x"}}),
              refused("Command download_file not allowed by ACL"));
    EXPECT_EQ(call(view, "plugin:window|close", json::object()),
              refused("Command plugin:window|close not allowed by ACL"));
    EXPECT_TRUE(recorder_.calls.empty());

    // Follows the path of a real configuration: a window with a web address gives origin patterns,
    // the patterns give a capability, and the capability goes into the permission tables.
    kezo::KezoConfig config;
    kezo::WindowConfig window;
    window.url_type = "web";
    window.url = remote_base_ + "/start.html";
    config.windows = {window};
    vessa::Result<std::vector<std::string>> patterns = kezo::remote_ipc_patterns(config);
    ASSERT_TRUE(patterns) << patterns.error();
    vessa::Result<vessa::Capability> capability =
        kezo::configured_origins_capability(patterns.value());
    ASSERT_TRUE(capability);
    // The bridge works with these same tables, so the page that is already open gains the
    // permission at its next call.
    ASSERT_TRUE(tables_->add_capability(capability.value()));

    EXPECT_EQ(call(view, "download_file", json::object())["ok"], true);
    ASSERT_EQ(recorder_.calls.size(), 1u);
    // A configured origin is allowed to call but does not become local; handlers can still tell
    // the two apart.
    EXPECT_FALSE(recorder_.calls[0].local);
}

// One view goes from local to remote and back. Permission depends on the page shown at the time of
// the call, not on the page the view started with.
TEST_F(PageBridgeTest, TheOriginFollowsTheCommittedPage) {
    WebKitWebView* view = make_view("kezo");
    load(view, "vessa://localhost/plain.html");
    EXPECT_EQ(call(view, "set_zoom", json::object())["ok"], true);
    load(view, remote_base_ + "/elsewhere.html");
    EXPECT_EQ(call(view, "set_zoom", json::object()),
              refused("Command set_zoom not allowed by ACL"));
    load(view, "vessa://localhost/plain.html");
    EXPECT_EQ(call(view, "set_zoom", json::object())["ok"], true);
    // Only the two local calls were recorded; the remote one stopped at the permission check.
    EXPECT_EQ(recorder_.calls.size(), 2u);
}

// Opener and popup show the same address, so only the bridge attached to each view can tell the
// calls apart.
TEST_F(PageBridgeTest, APopupCallsAsItself) {
    WebKitWebView* opener = make_view("kezo");
    load(opener, "vessa://localhost/plain.html");
    WebKitWebView* popup = make_view("kezo-popup-1", opener);
    load(popup, "vessa://localhost/plain.html");

    EXPECT_EQ(run(popup, "return window.__VESSA_INTERNALS__.metadata.currentWindow.label;"),
              "kezo-popup-1");
    EXPECT_EQ(call(popup, "plugin:window|close", json::object()),
              (json{{"ok", true},
                    {"value", {{"command", "plugin:window|close"}, {"label", "kezo-popup-1"}}}}));
    EXPECT_EQ(call(opener, "plugin:window|close", json::object())["value"]["label"], "kezo");
    // The popup called first, so it is entry 0 and the opener entry 1.
    ASSERT_EQ(recorder_.calls.size(), 2u);
    EXPECT_EQ(recorder_.calls[0].webview_label, "kezo-popup-1");
    EXPECT_EQ(recorder_.calls[1].webview_label, "kezo");

    // A second bridge on a manager that already serves one is refused.
    vessa::PageBridgeConfig again;
    // The labels are new, so the refusal below can only come from the shared manager and not from
    // a label already in use.
    again.window_label = "kezo-popup-2";
    again.webview_label = "kezo-popup-2";
    again.permissions = tables_;
    again.directory = directory_;
    vessa::Status shared = vessa::PageBridge::attach(popup, again);
    ASSERT_FALSE(shared);
    EXPECT_EQ(shared.error(), "the web view's user-content manager already serves a page bridge");
}

TEST_F(PageBridgeTest, TheRuntimeHandleAndAliasReachTheBridge) {
    WebKitWebView* view = make_view("kezo");
    add_runtime(view);
    // A fatal failure inside a helper returns from the helper alone; this check ends the test as
    // well.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    load(view, "vessa://localhost/plain.html");

    // The game's quit path.
    EXPECT_EQ(run(view, "return await window.__VESSA__.window.getCurrentWindow().close();"),
              (json{{"command", "plugin:window|close"}, {"label", "kezo"}}));
    ASSERT_EQ(recorder_.calls.size(), 1u);
    // The runtime's close() sends the window label as an argument, whereas the bare invoke in the
    // first test sent an empty object.
    EXPECT_EQ(recorder_.calls[0].args, (json{{"label", "kezo"}}));
    EXPECT_EQ(run(view,
                  "try { await window.__VESSA__.core.invoke('plugin:window|destroy'); }"
                  "catch (e) { return e; }"),
              "Command plugin:window|destroy not allowed by ACL");
    // Strict equality: both names refer to one object, not to two copies.
    EXPECT_EQ(run(view, "return window.__VESSA__ === window.__KEZO_NATIVE__;"), true);

    // After moving to a remote page the same view no longer offers the runtime object.
    load(view, remote_base_ + "/remote.html");
    EXPECT_EQ(run(view, "return typeof window.__VESSA__;"), "undefined");
}

TEST_F(PageBridgeTest, BlankTargetedLinksOpenWithTheDesktop) {
    std::vector<std::string> opened;
    vessa::PageBridgeConfig config;
    // A view of its own whose shell plug-in only records.
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    GtkWidget* second = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                                "user-content-manager", manager, nullptr));
    // The view holds its own reference to the manager, so the pointer stays usable below for as
    // long as the view lives.
    g_object_unref(manager);
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window), second);
    gtk_widget_show_all(window);
    // The weak pointer writes null into this slot when the window is finalised, so cleanup can see
    // that it is gone. The slot must keep its address until then.
    GtkWidget*& slot = windows_.emplace_back(window);
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&slot));
    config.window_label = "kezo-2";
    config.webview_label = "kezo-2";
    config.permissions = tables_;
    config.directory = directory_;
    // Stands in for the desktop: it stores the address and resolves with null, so that no browser
    // or mail program starts.
    config.plugins["shell"] =
        vessa::shell_plugin([&opened](const std::string& uri, vessa::Responder responder) {
            opened.push_back(uri);
            responder.resolve(nullptr);
        });
    ASSERT_TRUE(vessa::PageBridge::attach(WEBKIT_WEB_VIEW(second), config));
    WebKitUserScript* script = webkit_user_script_new(
        vessa::shell_plugin_page_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    // The click handling has to be in place before the load, because a document start script does
    // not reach a document that is already open.
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);

    load(WEBKIT_WEB_VIEW(second), "vessa://localhost/plain.html");
    // Dispatches a click on five links and records for each whether it had been cancelled by the
    // time it reached the window. Dispatch is synchronous, so the list is complete after the loop;
    // the 100 ms pause gives the calls to the plug-in time to arrive.
    json clicks = run(WEBKIT_WEB_VIEW(second),
                      "const links = ["
                      "  ['https://example.com/a', '_blank', false],"
                      "  ['mailto:team@example.org', '_blank', true],"
                      "  ['https://example.com/b', '', false],"
                      "  ['javascript:void(0)', '_blank', false],"
                      "  ['/inside.html', '_blank', false]];"
                      "const cancelled = [];"
                      // Seen after the body's listeners; no link may move the page.
                      "window.addEventListener('click', e => {"
                      "  cancelled.push(e.defaultPrevented); e.preventDefault(); });"
                      "for (const [href, target, pageHandles] of links) {"
                      "  const a = document.createElement('a');"
                      "  a.href = href; a.target = target; a.textContent = href;"
                      "  if (pageHandles) a.addEventListener('click', e => e.preventDefault());"
                      "  document.body.appendChild(a);"
                      "  const event = new MouseEvent('click', {bubbles: true, cancelable: true});"
                      "  a.dispatchEvent(event);"
                      "}"
                      "await new Promise(r => setTimeout(r, 100));"
                      "return cancelled;");
    // The two true values are the https and mailto links with target _blank. The link without a
    // target, the javascript: link and /inside.html, which resolves to the local origin, are left
    // alone.
    EXPECT_EQ(clicks, (json{true, true, false, false, false}));
    // The mailto link is opened even though the page's own listener had already cancelled the
    // click.
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.com/a", "mailto:team@example.org"}));
}

}  // namespace

int main(int argc, char** argv) {
    // GTK must be ready before the fixture creates its first web view.
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
