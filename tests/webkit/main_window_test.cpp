// The main window, its web view and popups, against the real start-up and
// WebKitGTK: one application for the whole program, as in the real one.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/window/last_url.h"
#include "app/window/life_cycle.h"
#include "app/window/popups.h"
#include "app/window/window_builder.h"
#include "manual_clock.h"
#include "startup/handlers.h"
#include "support.h"

namespace kezo {
namespace {

using testing::page_json;
using testing::wait_until;

// Set once in main() and shared by all tests here, so windows left open by one test are visible to
// the next.
vessa::App* g_app = nullptr;
// Never advanced: the reveal fallback cannot fire, so whatever shows a
// window here is a finished load.
std::shared_ptr<testing::ManualClock> g_clock;

// The number the one counter gives the next further window or popup.
std::string next_window_number() {
    // Only predicts: the counter is read, not raised, so a value of 4 gives "5". Call it before
    // the action that opens the window, with no other window opened in between.
    return std::to_string(multi_window_state(*g_app).window_counter.load() + 1);
}

// A function that returns a value cannot use ASSERT_TRUE, so a missing window is reported as a
// failure and an empty handle goes back to the caller.
vessa::WindowHandle main_window() {
    std::optional<vessa::WindowHandle> window = g_app->window("kezo");
    EXPECT_TRUE(window);
    return window.value_or(vessa::WindowHandle());
}

// A further window from a changed configuration, without the counter.
vessa::WindowHandle extra_window(const std::string& label,
                                 const std::function<void(WindowConfig&)>& change) {
    // Each call starts from a fresh test configuration, so a change made for one window does not
    // leak into another. The start address is read after the change and follows a changed url.
    StartupConfig config = testing::test_config();
    change(config.kezo.windows.front());
    WindowRequest request;
    request.start_address = config.kezo.windows.front().url;
    request.label = label;
    Result<vessa::WindowHandle> window =
        build_webview_window(*g_app, config.kezo, config.app, std::move(request));
    EXPECT_TRUE(window) << (window ? "" : window.error());
    return window ? window.value() : vessa::WindowHandle();
}

// A view that has not begun to load is also "not loading", but it has no address yet; the check
// for a URI tells the two apart.
bool finished_loading(const vessa::WindowHandle& window) {
    auto view = window.webview();
    return view && !webkit_web_view_is_loading(view.get()) &&
           webkit_web_view_get_uri(view.get()) != nullptr;
}

// Has to stay the first test: googletest runs them in the order they are declared, and any earlier
// one that ran the main loop could let the page load and show the window.
TEST(MainWindow, IsHiddenUntilTheStartPageHasLoadedThenShown) {
    // Set up in main(): no event has been handled yet, so nothing loaded.
    vessa::WindowHandle window = main_window();
    EXPECT_EQ(window.is_visible(), std::optional(false));
    ASSERT_TRUE(wait_until([&] { return window.is_visible().value_or(false); }));
    EXPECT_EQ(window.url(), std::optional<std::string>("kezotest://localhost/index.html"));
}

TEST(MainWindow, OpensAtTheClampedSizeWithTheConfiguredTitle) {
    vessa::WindowHandle window = main_window();
    auto view = window.webview();
    // GTK reports a width of 1 until the widget has been laid out, so being visible is not enough
    // to read the size.
    ASSERT_TRUE(wait_until([&] {
        return gtk_widget_get_allocated_width(GTK_WIDGET(view.get())) > 1 &&
               window.is_visible().value_or(false);
    }));
    // Configured 1200 by 780 on the 1366 by 768 screen: 40 pixels stay free.
    EXPECT_EQ(gtk_widget_get_allocated_width(GTK_WIDGET(view.get())), 1200);
    // 780 does not fit and becomes 768 - 40 = 728, while 1200 fits within 1366 and stays as it is.
    EXPECT_EQ(gtk_widget_get_allocated_height(GTK_WIDGET(view.get())), 728);
    EXPECT_EQ(window.title(), std::optional<std::string>("Ombel Hollen"));
    WebKitSettings* settings = webkit_web_view_get_settings(view.get());
    EXPECT_TRUE(webkit_settings_get_enable_media_stream(settings));
    EXPECT_TRUE(webkit_settings_get_enable_webrtc(settings));
}

// Writes the file by hand where read_last_url looks for it, and removes it after each case so that
// the next one starts clean.
TEST(MainWindow, LastAddressIsReadBackOnlyForWebPagesAndBuiltInPagesAreNotSaved) {
    std::string dir = std::string(g_getenv("XDG_DATA_HOME")) + "/com.kezo.a0a8705";
    std::string file = dir + "/last-url.txt";
    g_mkdir_with_parents(dir.c_str(), 0700);
    EXPECT_EQ(read_last_url(*g_app), std::nullopt);  // no file: no address, no message

    // The line break at the end is not part of the address that comes back.
    g_file_set_contents(file.c_str(), "https://example.org/game\n", -1, nullptr);
    EXPECT_EQ(read_last_url(*g_app), std::optional<std::string>("https://example.org/game"));
    // The main window shows a built-in page: nothing is written, the file stays.
    save_last_url(*g_app);
    gchar* kept = nullptr;
    g_file_get_contents(file.c_str(), &kept, nullptr, nullptr);
    // The bytes are compared with their line break, so a save that wrote the same address without
    // it would show up too.
    EXPECT_STREQ(kept, "https://example.org/game\n");
    g_free(kept);

    g_file_set_contents(file.c_str(), "file:///etc/passwd", -1, nullptr);
    EXPECT_EQ(read_last_url(*g_app), std::nullopt);
    g_unlink(file.c_str());

    // Anything but a small regular file is not read, and nothing waits on it.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(read_last_url(*g_app), std::nullopt);
    g_unlink(file.c_str());
    // Reading /dev/zero never reaches an end, so a reader that followed the link and read
    // everything would not return.
    ASSERT_EQ(symlink("/dev/zero", file.c_str()), 0);
    EXPECT_EQ(read_last_url(*g_app), std::nullopt);
    g_unlink(file.c_str());
    ASSERT_TRUE(g_file_set_contents(file.c_str(), "", 0, nullptr));
    // The LL matters: 2 << 30 is 2147483648, one more than a 32-bit int can hold.
    ASSERT_EQ(truncate(file.c_str(), 2LL << 30), 0);  // sparse: 2 GiB on no disk
    EXPECT_EQ(read_last_url(*g_app), std::nullopt);
    g_unlink(file.c_str());
}

// Reading the address is also what clears up. The test places leftovers and lookalikes beside the
// real file, reads once, then lists the folder.
TEST(MainWindow, ReadingTheLastAddressRemovesWhatAKilledSaveLeft) {
    std::string dir = std::string(g_getenv("XDG_DATA_HOME")) + "/com.kezo.a0a8705";
    g_mkdir_with_parents(dir.c_str(), 0700);
    std::string file = dir + "/last-url.txt";
    g_file_set_contents(file.c_str(), "https://example.org/kept", -1, nullptr);
    // Both names end in a dot and six letters or digits, the form of a temporary file left by an
    // interrupted save.
    for (const char* left : {"last-url.txt.AB12cd", "last-url.txt.Zz9900"}) {
        g_file_set_contents((dir + "/" + left).c_str(), "https://exa", -1, nullptr);
    }
    // Names of that shape that are not the save's own stay.
    g_file_set_contents((dir + "/last-url.txt.old").c_str(), "mine", -1, nullptr);
    // This suffix has six letters as well, so only its being a folder saves it; ".old" above is a
    // file, but its suffix is too short.
    g_mkdir((dir + "/last-url.txt.Folder").c_str(), 0700);

    EXPECT_EQ(read_last_url(*g_app), std::optional<std::string>("https://example.org/kept"));
    std::set<std::string> left;
    GDir* listing = g_dir_open(dir.c_str(), 0, nullptr);
    while (const char* name = g_dir_read_name(listing)) {
        left.insert(name);
    }
    g_dir_close(listing);
    // A set is compared because a folder listing comes in no fixed order.
    EXPECT_EQ(left,
              (std::set<std::string>{"last-url.txt", "last-url.txt.old", "last-url.txt.Folder"}));
    g_unlink(file.c_str());
    g_unlink((dir + "/last-url.txt.old").c_str());
    g_rmdir((dir + "/last-url.txt.Folder").c_str());
}

// A minimum of 0 beside one that is set falls back to the configured size, hence 1200 by 500. With
// neither set there is no size request at all.
TEST(MainWindow, MinimumSizeComesFromTheConfigurationNotTheClampedSize) {
    vessa::WindowHandle window = extra_window("kezo-min", [](WindowConfig& w) {
        w.min_width = 0;
        w.min_height = 500;
    });
    int width = 0;
    int height = 0;
    gtk_widget_get_size_request(GTK_WIDGET(window.webview().get()), &width, &height);
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 500);
    window.close();

    vessa::WindowHandle plain = extra_window("kezo-nomin", [](WindowConfig&) {});
    gtk_widget_get_size_request(GTK_WIDGET(plain.webview().get()), &width, &height);
    // GTK uses -1 for a dimension without a size request.
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    plain.close();
}

TEST(MainWindow, PageSeesTheWindowConfigurationWithSiteStylesOn) {
    vessa::WindowHandle window = main_window();
    ASSERT_TRUE(wait_until([&] { return finished_loading(window); }));
    std::optional<std::string> json =
        page_json(window.webview().get(), "return window.kezoConfig;");
    ASSERT_TRUE(json);
    nlohmann::json config = nlohmann::json::parse(*json);
    // Pins the number of keys the page receives, so adding or dropping a configuration field means
    // changing this number.
    EXPECT_EQ(config.size(), 31u);
    EXPECT_EQ(config["site_styles"], true);
    EXPECT_EQ(config["title"], "Ombel Hollen");
    EXPECT_EQ(config["width"], 1200.0);

    // Even with site_styles turned off in the window's configuration, the page is told true.
    vessa::WindowHandle off =
        extra_window("kezo-styles", [](WindowConfig& w) { w.site_styles = false; });
    ASSERT_TRUE(wait_until([&] { return finished_loading(off); }));
    EXPECT_EQ(page_json(off.webview().get(), "return window.kezoConfig.site_styles;"),
              std::optional<std::string>("true"));
    off.close();
}

TEST(MainWindow, BlankPopupKeepsWhatTheOpenerWritesAndItsTitle) {
    vessa::WindowHandle window = main_window();
    ASSERT_TRUE(wait_until([&] { return finished_loading(window); }));
    // Taken before the script runs, because opening the popup uses up this number.
    const std::string label = kPopupLabelPrefix + next_window_number();
    std::optional<std::string> opened = page_json(window.webview().get(), R"(
        const popup = window.open("about:blank");
        if (!popup) return "refused";
        popup.document.open();
        popup.document.write("<title>Scores</title><p id=w>written by the opener</p>");
        popup.document.close();
        return "opened";)");
    ASSERT_EQ(opened, std::optional<std::string>("\"opened\""));
    std::optional<vessa::WindowHandle> popup;
    // The assignment inside the condition keeps the handle that was found, so the checks below use
    // the same popup.
    ASSERT_TRUE(wait_until([&] { return (popup = g_app->window(label)).has_value(); }));
    EXPECT_EQ(popup->is_visible(), std::optional(true));
    // The title written by the opener reaches the window through the main loop, so it is waited
    // for and not read at once.
    ASSERT_TRUE(wait_until([&] { return popup->title() == std::optional<std::string>("Scores"); }))
        << popup->title().value_or("(none)");
    EXPECT_EQ(page_json(popup->webview().get(), "return document.getElementById('w').textContent;"),
              std::optional<std::string>("\"written by the opener\""));
    EXPECT_FALSE(is_window_state_tracked(popup->label()));
    popup->close();
}

TEST(MainWindow, ExternalAddressOpensNothingWhileNewWindowIsOff) {
    vessa::WindowHandle window = main_window();
    ASSERT_TRUE(wait_until([&] { return finished_loading(window); }));
    // Earlier windows may still be open, so the labels are noted first and only a label that was
    // not there before counts as a failure.
    std::set<std::string> before;
    for (const vessa::WindowHandle& each : g_app->windows().all()) {
        before.insert(each.label());
    }
    std::optional<std::string> opened = page_json(
        window.webview().get(), "return window.open('https://example.invalid/page') === null;");
    EXPECT_EQ(opened, std::optional<std::string>("true"));
    // The engine asks for a new window inside window.open, so any window
    // it made exists by the time the script has answered.
    for (const vessa::WindowHandle& each : g_app->windows().all()) {
        EXPECT_TRUE(before.count(each.label())) << "new window " << each.label();
    }
}

TEST(MainWindow, WithNewWindowOnAPagePopupTakesTheHostThenThePageTitle) {
    vessa::WindowHandle opener =
        extra_window("kezo-opener", [](WindowConfig& w) { w.new_window = true; });
    ASSERT_TRUE(wait_until([&] { return finished_loading(opener); }));
    std::set<std::string> before;
    for (const vessa::WindowHandle& each : g_app->windows().all()) {
        before.insert(each.label());
    }
    page_json(opener.webview().get(), "window.open('kezotest://localhost/other.html'); return 1;");
    std::optional<vessa::WindowHandle> popup;
    ASSERT_TRUE(wait_until([&] {
        for (const vessa::WindowHandle& each : g_app->windows().all()) {
            // The popup is recognised as the one window whose label is missing from the earlier
            // list; its number need not be known.
            if (!before.count(each.label())) {
                popup = each;
            }
        }
        return popup.has_value();
    }));
    EXPECT_EQ(popup->label().rfind("kezo-popup-", 0), 0u) << popup->label();
    // Read directly after the popup is found, while it still carries the host as its title; the
    // page's own title replaces it soon after.
    EXPECT_EQ(popup->title(), std::optional<std::string>("localhost"));
    ASSERT_TRUE(wait_until([&] { return popup->title() == std::optional<std::string>("Other"); }));
    // A title of blanks leaves the current one; surrounding blanks are kept.
    on_popup_title_changed(*popup, "   ");
    EXPECT_EQ(popup->title(), std::optional<std::string>("Other"));
    on_popup_title_changed(*popup, " Scores ");
    EXPECT_EQ(popup->title(), std::optional<std::string>(" Scores "));
    popup->close();
    opener.close();
}

// Calls the load handler directly with made-up events. The test does not wait anywhere, since
// running the main loop could let the window's real load finish and show it.
TEST(MainWindow, FinishedBlankLoadsRevealNoFurtherWindow) {
    vessa::WindowHandle window = extra_window("kezo-late", [](WindowConfig&) {});
    // The flag is a new one, so what happened to the main window has no influence here.
    PageLoadContext context{make_main_window_shown(), false, false};
    // The second spelling checks that the blank address is recognised whatever the case of its
    // scheme.
    for (const char* blank : {"about:blank", "ABOUT:blank"}) {
        on_page_load(context, *g_app, window, {vessa::PageLoadEvent::Kind::Finished, blank});
        EXPECT_EQ(window.is_visible(), std::optional(false)) << blank;
    }
    // A real address is not enough: the window stays hidden at Started and appears only at
    // Finished.
    on_page_load(context, *g_app, window,
                 {vessa::PageLoadEvent::Kind::Started, "kezotest://localhost/index.html"});
    EXPECT_EQ(window.is_visible(), std::optional(false));
    on_page_load(context, *g_app, window,
                 {vessa::PageLoadEvent::Kind::Finished, "kezotest://localhost/index.html"});
    EXPECT_EQ(window.is_visible(), std::optional(true));
    window.close();
}

// Calls the second-launch handler directly. The window must exist as soon as the handler returns,
// so it is looked up without waiting; only its becoming visible is waited for. If the counter
// stands at 2, the label is "kezo-3".
TEST(MainWindow, SecondLaunchInMultiWindowModeOpensTheNextNumberedWindow) {
    const std::string label = "kezo-" + next_window_number();
    SecondInstanceContext context{make_main_window_shown(), true};
    on_second_instance(context, *g_app, {}, "/");
    std::optional<vessa::WindowHandle> window = g_app->window(label);
    ASSERT_TRUE(window);
    EXPECT_TRUE(wait_until([&] { return window->is_visible().value_or(false); }));
    window->close();
}

// Last: it hides the main window.
TEST(MainWindow, CloseWithHideOnCloseHidesAndLaterLoadsDoNotShowIt) {
    vessa::WindowHandle window = main_window();
    ASSERT_TRUE(wait_until([&] { return window.is_visible().value_or(false); }));
    // The flag made here is handed on to the load context below, which is how the load handler
    // learns that the window has had its first showing.
    WindowEventContext context{make_main_window_shown(), false, true};
    vessa::WindowEvent close(vessa::WindowEvent::Kind::CloseRequested);
    on_window_event(context, *g_app, window, close);
    EXPECT_TRUE(close.close_prevented());
    // Closing marks the window as shown, so a load that finishes later does not count as the first
    // one and bring it back.
    EXPECT_TRUE(context.main_window_shown->load());
    // value_or(true) treats an unknown state as visible, so a window that was destroyed instead of
    // hidden cannot satisfy the wait.
    EXPECT_TRUE(wait_until([&] { return !window.is_visible().value_or(true); }));

    PageLoadContext loads{context.main_window_shown, false, false};
    on_page_load(loads, *g_app, window,
                 {vessa::PageLoadEvent::Kind::Finished, "kezotest://localhost/other.html"});
    // Gives a show request, had the handler made one, the chance to take effect; checking at once
    // could pass too early.
    testing::round_trip();
    EXPECT_EQ(window.is_visible(), std::optional(false));
    EXPECT_TRUE(window.alive());

    // Without hide_on_close the close goes through.
    vessa::WindowEvent plain(vessa::WindowEvent::Kind::CloseRequested);
    // Only the last switch differs from the first context in meaning: with it off the same
    // window's close request is let through. The event is merely handed to the handler, so the
    // window is not closed by it.
    on_window_event({make_main_window_shown(), false, false}, *g_app, window, plain);
    EXPECT_FALSE(plain.close_prevented());
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The clock comes first because start-up takes it. The application is started before
    // RUN_ALL_TESTS and the main loop is not run here, which leaves the first load for the first
    // test to watch.
    kezo::g_clock = std::make_shared<kezo::testing::ManualClock>();
    kezo::g_app = &kezo::testing::start_in_process(kezo::testing::test_config(), kezo::g_clock);
    return RUN_ALL_TESTS();
}
