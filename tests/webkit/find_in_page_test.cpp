// Find in page in the real program with `enable_find` on: Ctrl+F and typing
// in the main window paint the highlights over the matches, Escape clears
// them. Key events need the display's keyboard focus, so this test runs alone.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "input_events.h"
#include "snapshot.h"
#include "support.h"

namespace kezo {
namespace {

using nlohmann::json;
using testing::page_json;
using testing::wait_until;

vessa::App* g_app = nullptr;

constexpr char kFindPage[] =
    "<!doctype html><title>Find</title>"
    "<style>body{margin:40px;font:28px/2 sans-serif;background:#fff;color:#222}</style>"
    "<p>Fresh powder on the north face.</p>"
    "<p>More powder lower down, and powder by the lift.</p>";

bool page_says(WebKitWebView* view, const std::string& expression, const std::string& want) {
    return wait_until([&] { return page_json(view, "return " + expression + ";") == want; });
}

// The page-space rectangles of the named highlight's ranges, as [x, y, w, h].
json highlight_rects(WebKitWebView* view, const char* name) {
    std::optional<std::string> rects =
        page_json(view, std::string("const h = CSS.highlights.get('") + name +
                            "'); if (!h) return [];"
                            "return [...h].map((r) => { const b = r.getBoundingClientRect();"
                            "  return [Math.round(b.left), Math.round(b.top), Math.round(b.width),"
                            "          Math.round(b.height)]; });");
    return rects ? json::parse(*rects) : json::array();
}

int painted(cairo_surface_t* surface, const json& rect, const testing::Rgb& colour) {
    return testing::count_near(surface, rect[0], rect[1], rect[2], rect[3], colour, 14);
}

// The two highlight colours over the white page: the matches' yellow at 58 %,
// the active match's orange at 90 % (drawn over the yellow).
const testing::Rgb kMatchYellow = {255, 231, 113};
const testing::Rgb kActiveOrange = {255, 157, 13};

TEST(FindInPage, CtrlFAndTypingHighlightEveryMatchAndEscapeClearsThem) {
    std::optional<vessa::WindowHandle> window = g_app->window("kezo");
    ASSERT_TRUE(window);
    WebKitWebView* view = window->webview().get();
    ASSERT_TRUE(wait_until([&] { return window->is_visible().value_or(false); }));
    // The window can be shown by its fallback before the page commits, when the
    // empty first document already reads "complete": wait for the find page itself.
    ASSERT_TRUE(page_says(view,
                          "location.pathname.endsWith('/find.html') &&"
                          " document.readyState === 'complete' && typeof kezoFind === 'object'",
                          "true"));
    gtk_window_present(GTK_WINDOW(window->gtk_window().get()));
    gtk_widget_grab_focus(GTK_WIDGET(view));

    testing::press(view, GDK_KEY_f, GDK_CONTROL_MASK);
    ASSERT_TRUE(
        page_says(view, "document.getElementById('kezo-find-panel').dataset.visible", "\"true\""));
    ASSERT_TRUE(page_says(view, "document.activeElement.type", "\"search\""));
    for (guint key : {GDK_KEY_P, GDK_KEY_o, GDK_KEY_w, GDK_KEY_d, GDK_KEY_e, GDK_KEY_r}) {
        testing::press(view, key);
    }
    ASSERT_TRUE(page_says(view, "[kezoFind.getState().query, kezoFind.getState().matchCount]",
                          "[\"Powder\",3]"));
    EXPECT_EQ(page_json(view, "return document.querySelectorAll('mark').length;"),
              std::optional<std::string>("0"))
        << "named highlights, the page's nodes untouched";
    EXPECT_EQ(page_json(view,
                        "return document.querySelector('[data-kezo-find-counter]')"
                        ".textContent;"),
              std::optional<std::string>("\"1/3\""));

    json matches = highlight_rects(view, "kezo-find-match");
    json active = highlight_rects(view, "kezo-find-active");
    ASSERT_EQ(matches.size(), 3u);
    ASSERT_EQ(active.size(), 1u);
    ASSERT_EQ(active[0], matches[0]);
    // Painting follows the change; wait for a frame that shows it.
    testing::Surface shot(nullptr, &cairo_surface_destroy);
    ASSERT_TRUE(wait_until([&] {
        shot = testing::snapshot_visible(view);
        return shot && painted(shot.get(), matches[2], kMatchYellow) > 50;
    }));
    int area = static_cast<int>(matches[0][2]) * static_cast<int>(matches[0][3]);
    EXPECT_GT(painted(shot.get(), matches[0], kActiveOrange), area / 3);
    EXPECT_EQ(painted(shot.get(), matches[0], kMatchYellow), 0);
    for (int i : {1, 2}) {
        int own = static_cast<int>(matches[i][2]) * static_cast<int>(matches[i][3]);
        EXPECT_GT(painted(shot.get(), matches[i], kMatchYellow), own / 3) << i;
        EXPECT_EQ(painted(shot.get(), matches[i], kActiveOrange), 0) << i;
    }

    testing::press(view, GDK_KEY_Escape);
    ASSERT_TRUE(page_says(view, "kezoFind.getState().isOpen", "false"));
    EXPECT_EQ(page_json(view, "return CSS.highlights.size;"), std::optional<std::string>("0"));
    ASSERT_TRUE(wait_until([&] {
        shot = testing::snapshot_visible(view);
        if (!shot) {
            return false;
        }
        int left = 0;
        for (const json& rect : matches) {
            left +=
                painted(shot.get(), rect, kMatchYellow) + painted(shot.get(), rect, kActiveOrange);
        }
        return left == 0;
    })) << "the highlights stay on screen";
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    kezo::testing::fixture_pages()["/find.html"] = kezo::kFindPage;
    kezo::g_app =
        &kezo::testing::start_in_process(kezo::testing::test_config([](kezo::KezoConfig& c) {
            c.windows.front().enable_find = true;
            c.windows.front().url = std::string(kezo::testing::kTestBase) + "find.html";
        }));
    return RUN_ALL_TESTS();
}
