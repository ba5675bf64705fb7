/*
 * Checks the tray's menu texts, its reaction to mouse events and its choice of icon. Menu tests
 * build the items for a language and reduce them to id and label pairs. Icon tests write scratch
 * files and tell the chosen picture by its width, 5 for the configured file and 2 for the window
 * icon. They also capture standard error, because one case must stay silent and another must print
 * a message.
 */
#include "startup/tray.h"

#include <gtest/gtest.h>

#include "support/scratch_folder.h"

namespace kezo {
namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

// Keeps the order of the items, so comparing two results also checks the order of the menu.
Items pairs(const std::vector<vessa::TrayMenuItem>& items) {
    Items out;
    for (const vessa::TrayMenuItem& item : items) {
        out.emplace_back(item.id, item.label);
    }
    return out;
}

TEST(TrayMenu, LabelsFollowTheUiLanguageOfTheLocale) {
    const std::pair<const char*, Items> cases[] = {
        {"en_US.UTF-8",
         {{"tray_new_window", "New Window"},
          {"hide_app", "Hide"},
          {"show_app", "Show"},
          {"quit", "Quit"}}},
        {"zh_CN.UTF-8",
         {{"tray_new_window", "新建窗口"},
          {"hide_app", "隐藏"},
          {"show_app", "显示"},
          {"quit", "退出"}}},
        {"zh_TW.UTF-8",
         {{"tray_new_window", "新增視窗"},
          {"hide_app", "隱藏"},
          {"show_app", "顯示"},
          {"quit", "結束"}}},
    };
    for (const auto& [lang, expected] : cases) {
        // The language comes from a map holding LANG alone, so the locale of the machine running
        // the test has no influence.
        UiLanguage language =
            detect_ui_language(MapEnvironment(std::map<std::string, std::string>{{"LANG", lang}}));
        EXPECT_EQ(pairs(tray_menu_items(true, language)), expected) << lang;
    }
}

TEST(TrayMenu, SingleWindowModeHasNoNewWindowItem) {
    for (UiLanguage language :
         {UiLanguage::English, UiLanguage::SimplifiedChinese, UiLanguage::TraditionalChinese}) {
        Items all = pairs(tray_menu_items(true, language));
        Items single = pairs(tray_menu_items(false, language));
        // Guards front and begin() + 1 below, which need at least one item.
        ASSERT_EQ(all.size(), 4u);
        EXPECT_EQ(all.front().first, "tray_new_window");
        // The single-window menu must equal the full one minus its first item, with the other
        // three in the same order.
        EXPECT_EQ(single, Items(all.begin() + 1, all.end()));
    }
}

TEST(TrayIcon, OnlyTheReleaseOfALeftClickToggles) {
    using Kind = vessa::TrayIconEventKind;
    using Button = vessa::MouseButton;
    using State = vessa::MouseButtonState;
    // Walks all 5 x 3 x 2 = 30 combinations, of which exactly one may toggle. A double click does
    // not count, nor does the press that comes before the release.
    for (Kind kind : {Kind::Click, Kind::DoubleClick, Kind::Enter, Kind::Move, Kind::Leave}) {
        for (Button button : {Button::Left, Button::Right, Button::Middle}) {
            for (State state : {State::Up, State::Down}) {
                bool expected = kind == Kind::Click && button == Button::Left && state == State::Up;
                EXPECT_EQ(tray_icon_event_toggles({kind, button, state}), expected)
                    << static_cast<int>(kind) << " " << static_cast<int>(button) << " "
                    << static_cast<int>(state);
            }
        }
    }
}

// A 2 by 1 picture, red then blue, as a window icon would be compiled in.
const std::uint8_t kWindowPixels[] = {255, 0, 0, 255, 0, 0, 255, 255};
// Refers to the static pixel array above: 2 x 1 pixels with four channels make its 8 bytes.
const vessa::IconImage kWindowIcon{{kWindowPixels, sizeof kWindowPixels}, 2, 1};

// A null picture counts as width 0, so a missing icon fails a width check instead of crashing it.
int width_of(const vessa::GObjectPtr<GdkPixbuf>& image) {
    return image ? gdk_pixbuf_get_width(image.get()) : 0;
}

TEST(TrayIcon, TheConfiguredImageElseTheWindowIcon) {
    testing_support::ScratchFolder folder;
    std::string png = folder.file("tray.png");
    // The pixels are never filled in, since only the width of 5 is looked at later.
    g_autoptr(GdkPixbuf) picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 5, 3);
    ASSERT_TRUE(gdk_pixbuf_save(picture, png.c_str(), "png", nullptr, nullptr));
    std::string not_an_image = folder.file("notes.png");
    // The name ends in .png but the content is text, so loading fails on the content. The -1 lets
    // GLib measure the string itself.
    ASSERT_TRUE(g_file_set_contents(not_an_image.c_str(), "not a picture", -1, nullptr));

    EXPECT_EQ(width_of(choose_tray_icon(png, kWindowIcon)), 5);
    EXPECT_EQ(width_of(choose_tray_icon(png, std::nullopt)), 5);
    // No path, a path without a file and a file that is no picture must all fall back to the
    // window icon, without a word on standard error.
    for (const std::string& path : {std::string(), folder.file("missing.png"), not_an_image}) {
        ::testing::internal::CaptureStderr();
        vessa::GObjectPtr<GdkPixbuf> chosen = choose_tray_icon(path, kWindowIcon);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << path;
        // Stops here on a null or wrong picture, before its pixels are read.
        ASSERT_EQ(width_of(chosen), 2) << path;
        const guchar* pixels = gdk_pixbuf_read_pixels(chosen.get());
        // One row of two RGBA pixels is 8 bytes, so row padding cannot get in the way.
        EXPECT_EQ(std::vector<guchar>(pixels, pixels + 8),
                  std::vector<guchar>(kWindowPixels, kWindowPixels + 8));
    }
}

// With neither a file nor a window icon the result is null, and this is the case that prints a
// message.
TEST(TrayIcon, NoImageAtAllIsSaidOnce) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(choose_tray_icon("", std::nullopt));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "No tray icon available; tray will build without an icon."),
              std::string::npos);
}

}  // namespace
}  // namespace kezo
