// The page commands in the real program: the application as `run` builds it,
// its own pages under vessa://localhost, a private session bus with a fake
// notification service and a fake file manager, and child processes for the
// ways the program ends.

#include <cstring>
#include <fstream>
#include <sstream>

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/window/window_builder.h"
#include "download_support.h"
#include "fake_file_manager.h"
#include "fake_notifications.h"
#include "support.h"
#include "vessa/timers.h"
#include "vessa/window_plugin.h"

namespace kezo {
namespace {

using nlohmann::json;
using testing::page_json;
using testing::say;
using testing::wait_until;

// The map is built once, on first use, and handed out by reference. The frame's script runs while
// the frame loads and notes in `window.found` which of the native handles it can see, so the outer
// page can read the result later; an empty array means that none of the four probes hit.
const std::map<std::string, std::string>& pages() {
    static const std::map<std::string, std::string> all = {
        {"/index.html",
         "<!doctype html><title>Start</title><p>start</p><iframe src=\"/frame.html\"></iframe>"},
        {"/frame.html",
         "<!doctype html><title>Frame</title><script>"
         "window.found = [];"
         "if (window.__VESSA_INTERNALS__) found.push('internals');"
         "if (window.__KEZO_NATIVE__) found.push('native');"
         "if (window.__VESSA__) found.push('alias');"
         "if (window.webkit && window.webkit.messageHandlers) found.push('webkit');"
         "</script>"},
        {"/second.html", "<!doctype html><title>Second</title><p>second</p>"},
    };
    return all;
}

// The program's own pages for these tests.
vessa::Context page_context() {
    return testing::context_with_pages(pages());
}

// The compiled-in configuration on the local start page; several instances
// allowed, so no test process owns the application's name on the bus.
StartupConfig page_config(const std::function<void(KezoConfig&)>& change = {}) {
    // `change` runs after the two settings above it, so a caller can still replace them: the
    // remote_start scenario swaps the start address this way, and the program's main sets its
    // download folder.
    return testing::test_config([&](KezoConfig& config) {
        config.windows.front().url = "index.html";
        config.multi_instance = true;
        if (change) {
            change(config);
        }
    });
}

// A null view or a missing address counts as not loaded, so this can be polled while the window is
// still coming up.
bool loaded(const vessa::WindowHandle& window, const std::string& url) {
    vessa::GObjectPtr<WebKitWebView> view = window.webview();
    const char* current = view ? webkit_web_view_get_uri(view.get()) : nullptr;
    // WebKit already reports the new address while the page is still loading. Without the loading
    // check a test could run its script in a document that is about to be replaced.
    return current != nullptr && url == current && !webkit_web_view_is_loading(view.get());
}

// A call through the page runtime's native handle: {ok, value} or {ok: false,
// type, error}, as the page sees it.
json call(WebKitWebView* view, const std::string& command, const std::string& args_js = "{}") {
    // The command name is quoted as a JavaScript string through its JSON form, but `args_js` is
    // pasted in as it stands. It must therefore be a valid JavaScript expression, and may compute
    // its values, as `'a'.repeat(65)` does further down. The catch turns a rejected call into an
    // ordinary answer that can be compared.
    std::optional<std::string> answer =
        page_json(view,
                  "try {"
                  "  return {ok: true, value: await window.__KEZO_NATIVE__.core.invoke(" +
                      json(command).dump() + ", " + args_js +
                      ")};"
                      "} catch (e) { return {ok: false, type: typeof e, error: e}; }");
    // This plain string equals neither a `resolved` nor a `refused` object, so a script without an
    // answer fails the comparison with a readable text.
    return answer ? json::parse(*answer) : json("the script failed");
}

// The default null stands for a command without a result. The comparison is exact: an answer
// without the `value` key would not match.
json resolved(json value = nullptr) {
    return json{{"ok", true}, {"value", std::move(value)}};
}

// The fixed type means that the page must be rejected with a bare string. An Error object, such as
// the one thrown when the native handle is absent, has type "object" and does not match.
json refused(const std::string& text) {
    return json{{"ok", false}, {"type", "string"}, {"error", text}};
}

// ---- child side: the program ends itself.

[[noreturn]] void run_scenario(StartupConfig config, std::function<void(vessa::App&)> body) {
    // The hook does not run the body itself but hands it to `run_on_main`. The body is copied into
    // the closure while `app` is captured by reference, so the application must still exist when
    // the body runs.
    run_application(std::move(config), page_context(), testing::test_hooks([body](vessa::App& app) {
                        vessa::run_on_main([&app, body] { body(app); });
                    }));
}

// A missing window gives an empty handle instead of a failure, because the scenarios poll this
// before the main window is there.
vessa::WindowHandle main_of(vessa::App& app) {
    return app.window("kezo").value_or(vessa::WindowHandle());
}

// Starts a script in the main page without waiting for it, and gives the
// program a few seconds to end by itself.
void run_then_wait(vessa::App& app, const std::string& script) {
    // No callback is passed, since the script may end the program before any answer could come.
    // The main window's view must exist, so callers wait for the loaded page first.
    webkit_web_view_evaluate_javascript(main_of(app).webview().get(), script.c_str(), -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    // If the program ends by itself, this timer never fires. Otherwise the child prints its line
    // and leaves with status 3 after eight seconds, which the parent sees both in the output and
    // in the status.
    g_timeout_add(
        8000,
        [](gpointer) -> gboolean {
            say("still_running");
            std::exit(3);
        },
        nullptr);
}

void serve_remote_page(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                       gpointer) {
    // The array is static because SOUP_MEMORY_STATIC makes libsoup keep the pointer without
    // copying the text. The length leaves out the closing zero byte.
    static const char page[] = "<!doctype html><title>Remote</title><p>remote</p>";
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, page,
                                     sizeof page - 1);
}

// Runs in the child process, chosen by the name after `--scenario=`. Each branch ends the process,
// so a name that matches none falls through to status 2, which differs from the 3 of a program
// that failed to end.
[[noreturn]] void scenario(const std::string& name) {
    if (name == "quit_app") {
        run_scenario(page_config(), [](vessa::App& app) {
            wait_until([&] { return loaded(main_of(app), "vessa://localhost/index.html"); });
            // The parent expects `visible` to be true in the saved window state, so the quit must
            // not come before the window is shown.
            wait_until([&] { return main_of(app).is_visible().value_or(false); });
            run_then_wait(app, "window.__KEZO_NATIVE__.core.invoke('quit_app');");
        });
    }
    // Both closes are sent without waiting for the first, and their rejections are swallowed
    // because the window may already be going away when the second one arrives. The parent then
    // checks that the program ended on its own.
    if (name == "game_quit") {
        run_scenario(page_config(), [](vessa::App& app) {
            wait_until([&] { return loaded(main_of(app), "vessa://localhost/index.html"); });
            wait_until([&] { return main_of(app).is_visible().value_or(false); });
            // As the game quits: the current window's close, then the bare command.
            run_then_wait(app,
                          "window.__VESSA__.window.getCurrentWindow().close().catch(() => {});"
                          "window.__VESSA__.core.invoke('plugin:window|close').catch(() => {});");
        });
    }
    if (name == "remote_start") {
        SoupServer* server = soup_server_new(nullptr, nullptr);
        // A null path makes this the handler for all paths, so `/app/start.html` is answered
        // without being registered.
        soup_server_add_handler(server, nullptr, &serve_remote_page, nullptr, nullptr);
        // Port 0 lets the system pick a free port, so the real number can be read back only after
        // listening has begun.
        soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
        GSList* uris = soup_server_get_uris(server);
        int port = g_uri_get_port(static_cast<GUri*>(uris->data));
        // The caller owns both the list and its addresses; the port has been copied out by now.
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        const std::string start = "http://127.0.0.1:" + std::to_string(port) + "/app/start.html";
        run_scenario(page_config([&](KezoConfig& config) {
                         config.windows.front().url_type = "web";
                         config.windows.front().url = start;
                     }),
                     [start](vessa::App& app) {
                         wait_until([&] { return loaded(main_of(app), start); });
                         WebKitWebView* view = main_of(app).webview().get();
                         // The call leaves out `params` on purpose. A complaint about the missing
                         // argument shows that the command was let through for this page, and
                         // nothing has to be downloaded.
                         say("download_file=" + call(view, "download_file").dump());
                         // The counterpart: this command must be stopped by the access list, even
                         // on the configured start page.
                         say("destroy=" + call(view, "plugin:window|destroy").dump());
                         app.exit(0);
                     });
    }
    std::fprintf(stderr, "[Kezo] unknown scenario %s\n", name.c_str());
    std::exit(2);
}

// ---- parent side: one application for the whole program, as in the real one.

vessa::App* g_app = nullptr;
// Points at a local of `main`, which stays in place while the tests run.
testing::ScratchFolder* g_downloads = nullptr;

// A missing window is recorded as a test failure, but the empty handle lets the caller go on
// instead of throwing on an empty optional.
vessa::WindowHandle main_window() {
    std::optional<vessa::WindowHandle> window = g_app->window("kezo");
    EXPECT_TRUE(window);
    return window.value_or(vessa::WindowHandle());
}

// Tests share one main window, and this waits for it to be on the start page without navigating
// there. A test that moves the window elsewhere must bring it back, or the next one waits in vain.
// The returned pointer holds no reference of its own and relies on the window keeping its view.
WebKitWebView* main_view() {
    EXPECT_TRUE(wait_until([] { return loaded(main_window(), "vessa://localhost/index.html"); }));
    return main_window().webview().get();
}

TEST(AppCommands, TheStartPageHasTheNativeHandleAndItsFrameHasNothing) {
    WebKitWebView* view = main_view();
    EXPECT_EQ(page_json(view,
                        "return [window.__VESSA__ === window.__KEZO_NATIVE__,"
                        " window.__VESSA_INTERNALS__.metadata.currentWindow.label,"
                        " window.__vessaShellLinks];"),
              std::optional<std::string>("[true,\"kezo\",true]"));
    // The shell plug-in answers, and hands the desktop nothing it refuses.
    EXPECT_EQ(
        call(view, "plugin:shell|open", "{path: 'https://example.org/', with: 'some-program'}"),
        refused("Opening with a chosen program is not allowed"));
    EXPECT_EQ(call(view, "plugin:shell|open", "{path: 'file:///etc/passwd'}"),
              refused("Only absolute http, https, mailto and tel addresses can be opened"));
    // The text says "not found", unlike the "not allowed by ACL" that an unknown plain command
    // gets in the download test.
    EXPECT_EQ(call(view, "plugin:notification|notify", "{}"),
              refused("Command plugin:notification|notify not found"));
    std::optional<std::string> found;
    // The frame loads on its own schedule, and `found` is undefined until its script has run. It
    // shares the page's origin, so the outer page may read its window.
    ASSERT_TRUE(wait_until([&] {
        found = page_json(view, "return document.querySelector('iframe').contentWindow.found;");
        return found && *found != "undefined";
    }));
    EXPECT_EQ(found, std::optional<std::string>("[]"));
}

TEST(AppCommands, NotificationsReachTheDesktopService) {
    WebKitWebView* view = main_view();
    FakeDesktop fake;
    start_fake_desktop(fake);
    EXPECT_EQ(call(view, "send_notification",
                   "{params: {id: 'kezo-1-ab', title: 'Run over', body: 'Best <b>1:02</b>',"
                   " icon: 'vessa://localhost/ombel_icon_8bit.png'}}"),
              resolved({{"nativeClick", false}, {"suppressed", false}}));
    ASSERT_EQ(fake.notifications.size(), 1u);
    EXPECT_EQ(fake.notifications[0].app_name, "ombel-hollen");
    EXPECT_EQ(fake.notifications[0].title, "Run over");
    // Desktop notification bodies may carry markup, so the page's angle brackets must arrive
    // escaped and be shown as text.
    EXPECT_EQ(fake.notifications[0].body, "Best &lt;b&gt;1:02&lt;/b&gt;");
    EXPECT_EQ(fake.notifications[0].icon, "vessa://localhost/ombel_icon_8bit.png");

    const std::string length = "Notification id must be 1-64 characters";
    const std::string characters = "Notification id must be alphanumeric, '-' or '_'";
    // The ids are JavaScript expressions. The empty one is below the minimum of 1, the repeated
    // one has 65 characters and is one over the limit, and `a.b` has a valid length but fails on
    // its dot. Both commands must refuse them with the same text.
    for (const auto& [id, text] : std::vector<std::pair<std::string, std::string>>{
             {"''", length}, {"'a'.repeat(65)", length}, {"'a.b'", characters}}) {
        EXPECT_EQ(call(view, "send_notification",
                       "{params: {id: " + id + ", title: 'Hi', body: '', icon: ''}}"),
                  refused(text))
            << id;
        EXPECT_EQ(call(view, "close_notification", "{id: " + id + "}"), refused(text)) << id;
    }
    EXPECT_EQ(call(view, "close_notification", "{id: 'kezo-1-ab'}"), resolved());
    EXPECT_EQ(fake.notifications.size(), 1u) << "nothing else was shown";

    // From here the fake service answers with an error, whose text must reach the page behind the
    // command's own prefix.
    fake.refuse = true;
    EXPECT_EQ(call(view, "send_notification",
                   "{params: {id: 'kezo-2', title: 'Hi', body: '', icon: ''}}"),
              refused("Failed to show notification: the desktop said no"));
    stop_fake_desktop(fake);
}

TEST(AppCommands, BadgeCommandsShowOnTheLauncherEntry) {
    WebKitWebView* view = main_view();
    FakeDesktop fake;
    start_fake_desktop(fake);
    // The optional allows the watch to be ended by hand before the fake desktop, whose connection
    // it uses, is stopped. `updates` refers into the watch and must not be used after the reset.
    std::optional<BadgeWatch> badges(std::in_place, fake.connection);
    std::vector<BadgeUpdate>& updates = badges->updates;

    const std::vector<std::pair<std::string, std::string>> calls = {
        {"increment_dock_badge", "{}"},
        {"set_dock_badge", "{count: 7}"},
        {"increment_dock_badge", "{}"},
        {"set_dock_badge_label", "{label: ' 12 '}"},
        {"set_dock_badge_label", "{label: 'New'}"},
        {"set_dock_badge", "{count: 99999}"},
        {"clear_dock_badge", "{}"},
    };
    for (const auto& [command, args] : calls) {
        EXPECT_EQ(call(view, command, args), resolved()) << command << " " << args;
    }
    // The label has 17 characters, one over the limit. It is left out of `calls`, so it must not
    // add an update.
    EXPECT_EQ(call(view, "set_dock_badge_label", "{label: 'abcdefghijklmnopq'}"),
              refused("Badge label must be 16 characters or fewer"));
    // Updates come over the bus on their own, possibly after the page has its answer, so their
    // number is awaited before they are compared.
    wait_for([&] { return updates.size() == calls.size(); });
    std::vector<std::string> shown;
    for (const BadgeUpdate& update : updates) {
        EXPECT_EQ(update.app_uri, "application://ombel-hollen.desktop");
        shown.push_back(update.visible ? std::to_string(update.count) : "none");
    }
    // Traced in order: the first increment gives 1, the set gives 7, the next increment 8, and '
    // 12 ' is trimmed and counted as 12. 'New' is not a number and hides the count, 99999 is
    // passed on uncapped, and clearing hides it again. The first value needs a badge that no
    // earlier test has left set.
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "7", "8", "12", "none", "99999", "none"}));
    badges.reset();
    stop_fake_desktop(fake);
}

TEST(AppCommands, PageNotificationsAndTheBadgeReachTheDesktop) {
    WebKitWebView* view = main_view();
    FakeDesktop fake;
    start_fake_desktop(fake);
    std::optional<BadgeWatch> badges(std::in_place, fake.connection);
    std::vector<BadgeUpdate>& updates = badges->updates;

    // The page's own Notification is the runtime's, and shows on the desktop.
    EXPECT_EQ(
        page_json(view,
                  "const n = new Notification('Run over', {body: 'Best 1:02',"
                  "                                        icon: '/ombel_icon_8bit.png'});"
                  "await new Promise((resolve) => n.onshow = resolve);"
                  "return [Notification.permission, n.icon];"),
        std::optional<std::string>("[\"granted\",\"vessa://localhost/ombel_icon_8bit.png\"]"));
    wait_for([&] { return fake.notifications.size() == 1; });
    EXPECT_EQ(fake.notifications[0].title, "Run over");
    EXPECT_EQ(fake.notifications[0].body, "Best 1:02");
    EXPECT_EQ(fake.notifications[0].icon, "vessa://localhost/ombel_icon_8bit.png");

    EXPECT_EQ(page_json(view, "return await navigator.setAppBadge(3);"),
              std::optional<std::string>("undefined"));
    wait_for([&] { return !updates.empty() && updates.back().count == 3; });
    EXPECT_EQ(updates.back().app_uri, "application://ombel-hollen.desktop");
    EXPECT_TRUE(updates.back().visible);
    page_json(view, "return await navigator.clearAppBadge();");
    // A badge is taken away by an update with `visible` off, so the last update is checked, not
    // its count. Clearing also leaves no badge behind for later tests.
    wait_for([&] { return !updates.back().visible; });
    badges.reset();
    stop_fake_desktop(fake);
}

bool prefers_dark() {
    // The property writes a whole gboolean, which is an int; a C++ bool would be too small to
    // receive it.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark != FALSE;
}

TEST(AppCommands, ThemeZoomAndTitleBarColourActOnTheWindows) {
    WebKitWebView* view = main_view();
    EXPECT_EQ(call(view, "update_theme_mode", "{mode: 'dark'}"), resolved());
    EXPECT_TRUE(prefers_dark());
    EXPECT_EQ(call(view, "plugin:window|theme", "{label: 'kezo'}"), resolved("dark"));
    // The mode is compared with its exact case: 'DARK' is accepted without an error, yet gives the
    // light theme.
    EXPECT_EQ(call(view, "update_theme_mode", "{mode: 'DARK'}"), resolved());
    EXPECT_FALSE(prefers_dark());
    EXPECT_EQ(call(view, "plugin:window|theme", "{label: 'kezo'}"), resolved("light"));

    // The factor is the percentage divided by 100 and held between 0.3 and 2.0: 250 would be 2.5
    // and becomes 2.0, 10 would be 0.1 and becomes 0.3. The final 100 puts the shared window back
    // to 1.0, which the popup test expects of the opener.
    for (const auto& [percent, factor] :
         std::vector<std::pair<int, double>>{{250, 2.0}, {10, 0.3}, {150, 1.5}, {100, 1.0}}) {
        EXPECT_EQ(call(view, "set_zoom", "{percent: " + std::to_string(percent) + "}"), resolved());
        EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), factor) << percent;
    }
    EXPECT_EQ(call(view, "set_title_bar_color", "{red: 1, green: 2, blue: 3}"), resolved());
    // 256 is one more than a u8 can hold, so the refusal names the argument and the expected type.
    EXPECT_EQ(call(view, "set_title_bar_color", "{red: 256, green: 2, blue: 3}"),
              refused("invalid args `red` for command `set_title_bar_color`: invalid value: "
                      "integer `256`, expected u8"));
}

TEST(AppCommands, NavigationStepsAndReloadsTheCallingPage) {
    WebKitWebView* view = main_view();
    vessa::WindowHandle window = main_window();
    // Setting the address from the page adds a history entry, which gives the back and forward
    // steps something to move between.
    page_json(view, "location.href = '/second.html'; return 1;");
    ASSERT_TRUE(wait_until([&] { return loaded(window, "vessa://localhost/second.html"); }));

    EXPECT_EQ(call(view, "webview_navigate", "{action: 'back'}"), resolved());
    EXPECT_TRUE(wait_until([&] { return loaded(window, "vessa://localhost/index.html"); }));
    EXPECT_EQ(call(view, "webview_navigate", "{action: 'forward'}"), resolved());
    EXPECT_TRUE(wait_until([&] { return loaded(window, "vessa://localhost/second.html"); }));

    // A reload keeps the address, so the address alone cannot prove it. The marker lives on the
    // old document's window and is gone once a fresh document has replaced it.
    page_json(view, "window.marker = 1; return 1;");
    EXPECT_EQ(call(view, "webview_navigate", "{action: 'reload'}"), resolved());
    EXPECT_TRUE(wait_until([&] {
        return loaded(window, "vessa://localhost/second.html") &&
               page_json(view, "return typeof window.marker;") ==
                   std::optional<std::string>("\"undefined\"");
    }));
    EXPECT_EQ(call(view, "webview_navigate", "{action: 'Reload'}"),
              refused("Unknown webview_navigate action 'Reload' (expected reload|back|forward)"));

    // Leaves the shared window on the start page, where `main_view` expects it.
    EXPECT_EQ(call(view, "webview_navigate", "{action: 'back'}"), resolved());
    EXPECT_TRUE(wait_until([&] { return loaded(window, "vessa://localhost/index.html"); }));
}

TEST(AppCommands, DownloadsAndTheirRevealGoThroughTheDownloadRoom) {
    WebKitWebView* view = main_view();
    testing::FakeFileManager file_manager;
    // This needs a process in which no download has finished yet, so a test that completes one
    // must not run earlier.
    EXPECT_EQ(call(view, "reveal_download"), refused("No finished download to show"));

    testing::TestServer server;
    server.on("/score.txt", [](SoupServerMessage* message, const std::string&) {
        testing::TestServer::reply(message, 200, "best 1:02", "text/plain");
    });
    EXPECT_EQ(call(view, "download_file",
                   "{params: {url: " + json(server.url("/score.txt")).dump() +
                       ", filename: 'score.txt'}}"),
              resolved());
    // The file is read straight after the answer, with no waiting: the command must not resolve
    // before the download is complete.
    EXPECT_EQ(g_downloads->read("score.txt"), "best 1:02");

    EXPECT_EQ(call(view, "reveal_download"), resolved());
    gchar* uri = g_filename_to_uri(g_downloads->file("score.txt").c_str(), nullptr, nullptr);
    // One outer entry means the file manager was asked once, and the inner list holds the single
    // address it was given.
    EXPECT_EQ(file_manager.shown, (std::vector<std::vector<std::string>>{{uri}}));
    g_free(uri);

    EXPECT_EQ(call(view, "download_file", "{}"),
              refused("invalid args `params` for command `download_file`: command download_file "
                      "missing required key params"));
    EXPECT_EQ(call(view, "no_such_command"), refused("Command no_such_command not allowed by ACL"));
}

TEST(AppCommands, APageOfAnotherOriginIsRefused) {
    testing::TestServer server;
    server.on("/page.html", [](SoupServerMessage* message, const std::string&) {
        testing::TestServer::reply(message, 200, "<!doctype html><p>elsewhere</p>", "text/html");
    });
    StartupConfig config = page_config();
    WindowRequest request;
    request.start_address = server.url("/page.html");
    // A label of its own keeps this window apart from the shared main window in the same
    // application.
    request.label = "kezo-2";
    Result<vessa::WindowHandle> window =
        build_webview_window(*g_app, config.kezo, config.app, std::move(request));
    ASSERT_TRUE(window) << window.error();
    ASSERT_TRUE(wait_until([&] { return loaded(window.value(), server.url("/page.html")); }));
    WebKitWebView* view = window->webview().get();
    // The refusal text shows that the handle is present on the foreign page and that the call
    // itself is turned down; without the handle the error would not be a string.
    EXPECT_EQ(call(view, "download_file", "{params: {url: 'http://127.0.0.1/', filename: 'x'}}"),
              refused("Command download_file not allowed by ACL"));
    EXPECT_EQ(call(view, "plugin:window|close"),
              refused("Command plugin:window|close not allowed by ACL"));
    // Still being alive shows that the refused close had no effect. The test then closes the
    // window from the native side.
    EXPECT_TRUE(window->alive());
    window->close();
}

TEST(AppCommands, CallsFromAPopupActOnThePopup) {
    WebKitWebView* opener = main_view();
    page_json(opener, "window.open('/second.html'); return 1;");
    std::optional<vessa::WindowHandle> popup;
    // The popup appears some time after the script returns, so the handle is fetched anew on each
    // poll. The fixed label expects this to be the first popup of the process.
    ASSERT_TRUE(wait_until([&] {
        popup = g_app->window("kezo-popup-1");
        return popup && loaded(*popup, "vessa://localhost/second.html");
    }));
    WebKitWebView* view = popup->webview().get();
    EXPECT_EQ(page_json(view, "return window.__VESSA_INTERNALS__.metadata.currentWindow.label;"),
              std::optional<std::string>("\"kezo-popup-1\""));

    EXPECT_EQ(call(view, "set_zoom", "{percent: 150}"), resolved());
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.5);
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(opener), 1.0);
    // A popup may not act on its opener by naming the opener's label.
    EXPECT_EQ(call(view, "plugin:window|minimize", "{label: 'kezo'}"),
              refused(vessa::OTHER_WINDOW_TEXT));

    page_json(view, "window.__VESSA__.window.getCurrentWindow().close(); return 1;");
    // The script answers without waiting for the close, so the window's disappearance from the
    // application has to be awaited.
    EXPECT_TRUE(wait_until([] { return !g_app->window("kezo-popup-1"); }));
    EXPECT_TRUE(main_window().alive());
    EXPECT_EQ(main_window().is_visible(), std::optional(true));
}

// A file that cannot be opened gives an empty string, which the caller reports as a failed parse.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProgramEnd, QuitAppFromThePageSavesTheWindowStateAndEndsWithStatusZero) {
    // With fresh user folders, a state file found afterwards can only have been written by this
    // child.
    auto env = testing::fresh_user_dirs();
    std::string state_file = env["XDG_CONFIG_HOME"] + "/com.kezo.a0a8705/.window-state.json";
    testing::ChildOutput child = testing::run_child("quit_app", env);
    EXPECT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_FALSE(child.has("still_running"));
    // Exceptions are off, so missing or broken text gives a discarded value. The assertion below
    // must stop there, since looking up a key in such a value would throw.
    json saved = json::parse(read_file(state_file), nullptr, false);
    ASSERT_TRUE(saved.is_object()) << read_file(state_file);
    EXPECT_EQ(saved["kezo"]["visible"], true);
    EXPECT_EQ(saved["kezo"]["decorated"], true);
    EXPECT_TRUE(saved["kezo"].contains("width"));
}

TEST(ProgramEnd, TheGamesQuitClosesTheMainWindowAndTheProgramEnds) {
    testing::ChildOutput child = testing::run_child("game_quit", testing::fresh_user_dirs());
    EXPECT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_FALSE(child.has("still_running"));
}

TEST(RemoteStart, AConfiguredWebStartPageGetsTheCommandsAndNoMore) {
    testing::ChildOutput child = testing::run_child("remote_start", testing::fresh_user_dirs());
    EXPECT_EQ(child.status, 0) << child.err;
    // The child prints the compact JSON form and the parent builds the same text with the same
    // helper. Object keys are kept sorted, so the two can be compared as strings.
    EXPECT_TRUE(child.has("download_file=" +
                          refused("invalid args `params` for command `download_file`: command "
                                  "download_file missing required key params")
                              .dump()))
        << child.out;
    EXPECT_TRUE(
        child.has("destroy=" + refused("Command plugin:window|destroy not allowed by ACL").dump()))
        << child.out;
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    // The parent starts this same program again for its scenarios. The check comes first, so a
    // child neither sets up the tests nor builds the shared application; `scenario` does not
    // return. The 11 is the length of `--scenario=`, so for `--scenario=quit_app` the name passed
    // on is `quit_app`.
    if (argc > 1 && std::strncmp(argv[1], "--scenario=", 11) == 0) {
        kezo::scenario(argv[1] + 11);
    }
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Declared in `main` so that the folder outlasts the tests, whose result is computed before
    // locals are destroyed.
    kezo::testing::ScratchFolder downloads;
    kezo::g_downloads = &downloads;
    kezo::StartupConfig config = kezo::page_config([&](kezo::KezoConfig& c) {
        c.download_dir = downloads.path();
        c.windows.front().new_window = true;
    });
    vessa::Result<kezo::BuiltApplication> built = kezo::build_application(
        std::move(config), kezo::page_context(), kezo::testing::test_hooks());
    if (!built) {
        std::fprintf(stderr, "[Kezo] %s\n", built.error().c_str());
        return 1;
    }
    vessa::App* app = built->app.release();  // lives as long as the test program
    GError* error = nullptr;
    // Registering performs the application's startup without entering its main loop. The loop is
    // not run here, so tests have to wait explicitly for pages and windows to make progress.
    if (!g_application_register(G_APPLICATION(app->gtk()), nullptr, &error)) {
        std::fprintf(stderr, "[Kezo] %s\n", error->message);
        return 1;
    }
    kezo::g_app = app;
    return RUN_ALL_TESTS();
}
