// The window plug-in's page commands on real windows.

#include "vessa/window_plugin.h"

#include "bridge_fixture.h"

namespace {

using WindowPluginTest = PageBridgeTest;

// The toplevel is looked up from the view on each call, so the view must already sit inside a
// window; otherwise the cast to GtkWindow would not hold.
GtkWindow* window_of(WebKitWebView* view) {
    return GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

// Handler for "delete-event" that counts the request in the int passed as user data and hides the
// window. Returning TRUE stops GTK's default handling, which would destroy the window, so a test
// can still inspect it after the close. The counter must outlive every emission of the signal.
gboolean hide_instead(GtkWidget* window, GdkEvent*, gpointer requests) {
    ++*static_cast<int*>(requests);
    gtk_widget_hide(window);
    return TRUE;
}

TEST_F(WindowPluginTest, TheGameStyleQuitRaisesTheCloseRequest) {
    WebKitWebView* view = make_view("kezo", nullptr, vessa::window_plugin());
    add_runtime(view);
    load(view, "vessa://localhost/plain.html");
    GtkWindow* window = window_of(view);
    int requests = 0;
    g_signal_connect(window, "delete-event", G_CALLBACK(&hide_instead), &requests);

    // The script awaits the close call, so the count below is read only after the page has its
    // reply; a call that resolves with no value arrives here as null.
    EXPECT_EQ(run(view, "return await window.__VESSA__.window.getCurrentWindow().close();"),
              nullptr);
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window))) << "closing hid it";
}

TEST_F(WindowPluginTest, ClosingWithoutAHandlerEndsTheWindow) {
    WebKitWebView* view = make_view("kezo", nullptr, vessa::window_plugin());
    add_runtime(view);
    load(view, "vessa://localhost/plain.html");
    GtkWidget* window = GTK_WIDGET(window_of(view));
    // GObject sets this local to null when the window is disposed of, which is how the loop below
    // notices the end without touching a dead object.
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
    // The page's call carries no label: it means the calling window.
    webkit_web_view_evaluate_javascript(view, "window.__VESSA__.core.invoke('plugin:window|close')",
                                        -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Monotonic time is in microseconds, so this allows 60 * 1,000,000 of them, unaffected by
    // changes to the wall clock.
    gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    // The script was only queued, with no callback for its result, so the main context has to turn
    // here for the command to run and the window to go.
    while (window != nullptr && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    EXPECT_EQ(window, nullptr);
}

TEST_F(WindowPluginTest, APopupClosesItselfAndNotItsOpener) {
    WebKitWebView* opener = make_view("kezo", nullptr, vessa::window_plugin());
    add_runtime(opener);
    load(opener, "vessa://localhost/plain.html");
    WebKitWebView* popup = make_view("kezo-popup-1", opener, vessa::window_plugin());
    add_runtime(popup);
    load(popup, "vessa://localhost/plain.html");
    // Separate counters show which of the two windows was asked to close.
    int opener_requests = 0;
    int popup_requests = 0;
    g_signal_connect(window_of(opener), "delete-event", G_CALLBACK(&hide_instead),
                     &opener_requests);
    g_signal_connect(window_of(popup), "delete-event", G_CALLBACK(&hide_instead), &popup_requests);

    // Another window's label is refused; the popup's own works.
    EXPECT_EQ(call(popup, "plugin:window|close", {{"label", "kezo"}}),
              refused(vessa::OTHER_WINDOW_TEXT));
    // The refusal must also have no side effect: an error reply alone would not show that the
    // opener was left alone.
    EXPECT_EQ(opener_requests, 0);
    EXPECT_EQ(run(popup, "return await window.__VESSA__.window.getCurrentWindow().close();"),
              nullptr);
    EXPECT_EQ(popup_requests, 1);
    EXPECT_EQ(opener_requests, 0);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window_of(opener))));
}

TEST_F(WindowPluginTest, StateQueriesAndSwitches) {
    WebKitWebView* view = make_view("kezo", nullptr, vessa::window_plugin());
    add_runtime(view);
    load(view, "vessa://localhost/plain.html");
    GtkWindow* window = window_of(view);

    EXPECT_EQ(run(view, "return await window.__VESSA__.window.getCurrentWindow().isFullscreen();"),
              false);
    // The theme follows the desktop's settings, so either name passes.
    json theme = run(view, "return await window.__VESSA__.window.getCurrentWindow().theme();");
    EXPECT_TRUE(theme == "light" || theme == "dark") << theme;

    // Starting from resizable makes the later false proof that the command changed it.
    ASSERT_TRUE(gtk_window_get_resizable(window));
    EXPECT_EQ(
        run(view, "return await window.__VESSA__.window.getCurrentWindow().setResizable(false);"),
        nullptr);
    EXPECT_FALSE(gtk_window_get_resizable(window));
    // A value of the wrong type and a missing value are refused with different texts; this is the
    // first case, the next call the second.
    EXPECT_EQ(call(view, "plugin:window|set_resizable", {{"value", "no"}}),
              refused("invalid args `value` for command `plugin:window|set_resizable`: expected a "
                      "boolean"));
    EXPECT_EQ(call(view, "plugin:window|set_fullscreen", {{"label", "kezo"}}),
              refused("invalid args `value` for command `plugin:window|set_fullscreen`: command "
                      "plugin:window|set_fullscreen missing required key value"));
    // Only the reply is checked for these, not the resulting window state.
    for (const char* command : {"plugin:window|maximize", "plugin:window|toggle_maximize",
                                "plugin:window|minimize", "plugin:window|start_dragging"}) {
        EXPECT_EQ(call(view, command, {{"label", "kezo"}})["ok"], true) << command;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // GTK goes first: it opens the display the tests' widgets need and removes its own options
    // from argv before GoogleTest parses the rest.
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
