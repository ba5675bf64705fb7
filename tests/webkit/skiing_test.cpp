// Skiing in the real program: key events that GTK hands to the main
// window's web view start a run on the built-in game page and turn the
// skier one notch per press.

#include <string>

#include <gtest/gtest.h>

#include "game_page.h"
#include "input_events.h"
#include "support.h"

namespace kezo {
namespace {

using testing::page_json;
using testing::press;
using testing::wait_until;

vessa::App* g_app = nullptr;

WebKitWebView* game_view() {
    return testing::game_view(*g_app, "keyDown");
}

// The game steers toward a pointer over its canvas, and the engine hands
// the view synthetic moves at the last pointer place whenever the layout
// changes: keep the shared display's pointer in the screen's far corner,
// off the window, before the window exists.
void park_pointer() {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    GdkWindow* root = gdk_get_default_root_window();
    gdk_device_warp(pointer, gdk_window_get_screen(root), gdk_window_get_width(root) - 1,
                    gdk_window_get_height(root) - 1);
    gdk_display_sync(display);
}

bool page_says(WebKitWebView* view, const std::string& expr, const std::string& want) {
    return wait_until([&] { return page_json(view, "return " + expr + ";") == want; });
}

TEST(Skiing, RealKeyEventsStartARunAndTurnANotchPerPress) {
    WebKitWebView* view = game_view();
    ASSERT_NE(view, nullptr);
    gtk_widget_grab_focus(GTK_WIDGET(view));
    // A first start asks for a name; the game's own Continue takes it.
    ASSERT_TRUE(page_json(view,
                          "document.getElementById('wnm').value = 'Kim';"
                          "if (WELCOME_ON) welcomeGo(); return WELCOME_ON;") == "false");
    ASSERT_TRUE(page_says(view, "s.mode", "\"idle\""));

    // What the page saw, for the failure message.
    page_json(view,
              "window.__keys = []; addEventListener('keydown', (e) => __keys.push(e.key), true);"
              "return 1;");
    press(view, GDK_KEY_space);
    ASSERT_TRUE(page_says(view, "s.mode", "\"play\""))
        << page_json(view, "return [s.mode, __keys, document.activeElement.id];").value_or("?");
    // Nothing on the slope may end the run while the keys arrive, and no
    // pointer steers it.
    page_json(view, "s.inv = 1e9; return 1;");
    ASSERT_EQ(page_json(view, "return s.ptr;"), "null");

    press(view, GDK_KEY_Left);
    EXPECT_TRUE(page_says(view, "s.dir", "-1"));
    press(view, GDK_KEY_Left);
    EXPECT_TRUE(page_says(view, "s.dir", "-2"));
    press(view, GDK_KEY_Right);
    press(view, GDK_KEY_Right);
    press(view, GDK_KEY_Right);
    EXPECT_TRUE(page_says(view, "s.dir", "1"));
    EXPECT_TRUE(page_says(view, "[scrollX, scrollY]", "[0,0]"));
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    kezo::park_pointer();
    kezo::g_app = &kezo::testing::start_on_game_page();
    return RUN_ALL_TESTS();
}
