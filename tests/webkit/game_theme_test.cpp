// The game's default look in the real program: with no stored theme the page
// wears a light look, and the page runtime's theme sync asks the shell for
// the light window theme.

#include <string>

#include <gtest/gtest.h>

#include "game_page.h"
#include "support.h"

namespace kezo {
namespace {

using testing::page_json;
using testing::wait_until;

vessa::App* g_app = nullptr;

bool prefers_dark() {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark != FALSE;
}

TEST(GameTheme, NoStoredThemeGivesTheShellTheLightWindowTheme) {
    std::optional<vessa::WindowHandle> window = g_app->window("kezo");
    ASSERT_TRUE(window);
    auto view = window->webview();
    bool ready = wait_until([&] {
        return view && !webkit_web_view_is_loading(view.get()) &&
               page_json(view.get(), "return typeof setTheme;") == "\"function\"";
    });
    ASSERT_TRUE(ready) << "the game page did not load";
    EXPECT_EQ(page_json(view.get(), "return localStorage.getItem('dozizoza-theme');"), "null");
    EXPECT_EQ(page_json(view.get(), "return [...document.body.classList].sort().join(' ');"),
              "\"gnomeg light modern w10\"");
    EXPECT_TRUE(wait_until([] { return !prefers_dark(); }))
        << "the shell kept the dark window theme";
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Start dark, so only the page's request can make it light.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    kezo::g_app = &kezo::testing::start_on_game_page();
    return RUN_ALL_TESTS();
}
