// Skiing in the real program: key events that GTK hands to the main
// window's web view start a run on the built-in game page and turn the
// skier one notch per press.

#include <string>

#include <gtest/gtest.h>

#include "input_events.h"
#include "support.h"

namespace kezo {
namespace {

using testing::page_json;
using testing::press;
using testing::wait_until;

vessa::App* g_app = nullptr;

WebKitWebView* game_view() {
    WebKitWebView* view = testing::game_view(*g_app, "keyDown");
    EXPECT_NE(view, nullptr) << "the game page did not load";
    return view;
}

bool page_says(WebKitWebView* view, const std::string& expr, const std::string& want) {
    return wait_until([&] { return page_json(view, "return " + expr + ";") == want; }, 5000);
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
    // Nothing on the slope may end the run while the keys arrive.
    page_json(view, "s.inv = 1e9; return 1;");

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
    kezo::g_app = &kezo::testing::start_in_process(kezo::testing::test_config(
        [](kezo::KezoConfig& c) { c.windows[0].url = "vessa://localhost/game.html"; }));
    return RUN_ALL_TESTS();
}
