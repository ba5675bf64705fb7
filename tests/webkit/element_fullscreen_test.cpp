// Element fullscreen in the real program with a window manager: a container
// fills the fullscreen window on black, Escape puts window and container
// back, F11 leaves element fullscreen first, leaving the window's
// fullscreen another way is noticed. The window
// manager and the key events make this test run alone.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "input_events.h"
#include "snapshot.h"
#include "support.h"
// Last: it brings the X11 headers.
#include "window_manager.h"

namespace kezo {
namespace {

using nlohmann::json;
using testing::page_value;
using testing::wait_until;

vessa::App* g_app = nullptr;

constexpr char kPage[] =
    "<!doctype html><title>Fullscreen</title>"
    "<style>body{margin:0;background:#fff}"
    "#box{margin:40px;width:200px;height:120px;background:#f00;overflow:hidden}"
    "#inner{width:60px;height:60px;background:#0f0}</style>"
    "<p id=a>a</p><div id=wrap><div id=box><div id=inner></div></div><p id=b>b</p></div>";

bool window_fullscreen(GtkWindow* window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

Geometry geometry_of(GtkWindow* window) {
    Geometry g;
    gtk_window_get_position(window, &g.x, &g.y);
    gtk_window_get_size(window, &g.width, &g.height);
    return g;
}

const json kPlacedBack = json({"wrap", "b"});
constexpr char kPlace[] =
    "const box = document.getElementById('box');"
    "return [box.parentNode.id, box.nextElementSibling && box.nextElementSibling.id];";

class ElementFullscreen : public ::testing::Test {
  protected:
    void SetUp() override {
        std::optional<vessa::WindowHandle> handle = g_app->window("kezo");
        ASSERT_TRUE(handle);
        window_ = handle->gtk_window();
        view_ = handle->webview();
        ASSERT_TRUE(wait_until([&] {
            return handle->is_visible().value_or(false) &&
                   page_value(view_.get(),
                              "return document.fullscreenEnabled && "
                              "!!document.getElementById('kezo-fullscreen-style');") == true;
        }));
        gtk_window_present(window_.get());
        gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
        // Settled where the window manager put it.
        pump_until_still();
        before_ = geometry_of(window_.get());
    }

    // Until a round trip through the window manager leaves the window
    // where the one before did: the window manager has answered all it was
    // asked, and what the window asked in turn has been answered too.
    void pump_until_still() {
        testing::WindowManagerRoundTrip round_trip;
        ASSERT_TRUE(round_trip.run());
        Geometry last = geometry_of(window_.get());
        // A bound only against a window that never settles.
        for (int turn = 0; turn < 100; ++turn) {
            ASSERT_TRUE(round_trip.run());
            Geometry now = geometry_of(window_.get());
            if (now == last) {
                return;
            }
            last = now;
        }
        ADD_FAILURE() << "the window kept moving";
    }

    json enter() {
        return page_value(
            view_.get(),
            "await document.getElementById('box').requestFullscreen();"
            "return [document.fullscreenElement.id,"
            "        await __KEZO_NATIVE__.window.getCurrentWindow().isFullscreen()];");
    }

    vessa::GObjectPtr<GtkWindow> window_;
    vessa::GObjectPtr<WebKitWebView> view_;
    Geometry before_;
};

TEST_F(ElementFullscreen, AContainerFillsTheWindowOnBlackAndEscapePutsBothBack) {
    // The window is fullscreen by the time the request resolves.
    EXPECT_EQ(enter(), json({"box", true}));
    EXPECT_TRUE(window_fullscreen(window_.get()));

    GdkRectangle screen;
    gdk_monitor_get_geometry(
        gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(window_.get()))),
        &screen);
    ASSERT_TRUE(wait_until([&] {
        return gtk_widget_get_allocated_width(GTK_WIDGET(view_.get())) == screen.width &&
               gtk_widget_get_allocated_height(GTK_WIDGET(view_.get())) == screen.height;
    }));
    ASSERT_TRUE(wait_until([&] {
        return page_value(view_.get(),
                          "const r = document.getElementById('box').getBoundingClientRect();"
                          "return [r.left, r.top, r.width, r.height, innerWidth, innerHeight];") ==
               json({0, 0, screen.width, screen.height, screen.width, screen.height});
    }));
    testing::Surface shot(nullptr, &cairo_surface_destroy);
    ASSERT_TRUE(wait_until([&] {
        shot = testing::snapshot_visible(view_.get());
        return shot && cairo_image_surface_get_width(shot.get()) == screen.width &&
               testing::near(testing::rgb_at(shot.get(), 30, 30), {0, 255, 0}, 8);
    }));
    for (auto [x, y] : {std::pair{screen.width - 5, screen.height - 5}, std::pair{100, 5},
                        std::pair{5, screen.height - 5}, std::pair{screen.width / 2, 300}}) {
        EXPECT_TRUE(testing::near(testing::rgb_at(shot.get(), x, y), {0, 0, 0}, 8))
            << x << "," << y;
    }
    EXPECT_EQ(testing::count_near(shot.get(), 0, 0, screen.width, screen.height, {255, 0, 0}, 8), 0)
        << "the container's own red is covered by black";

    testing::press(view_.get(), GDK_KEY_Escape);
    ASSERT_TRUE(wait_until([&] {
        return !window_fullscreen(window_.get()) &&
               page_value(view_.get(), "return document.fullscreenElement === null;") == true;
    }));
    EXPECT_EQ(page_value(view_.get(), kPlace), kPlacedBack);
    pump_until_still();
    Geometry after = geometry_of(window_.get());
    EXPECT_EQ(after.width, before_.width);
    EXPECT_EQ(after.height, before_.height);
    EXPECT_EQ(after.x, before_.x);
    EXPECT_EQ(after.y, before_.y);
}

TEST_F(ElementFullscreen, F11LeavesElementFullscreenFirst) {
    ASSERT_EQ(enter(), json({"box", true}));
    testing::press(view_.get(), GDK_KEY_F11);
    ASSERT_TRUE(wait_until([&] {
        return !window_fullscreen(window_.get()) &&
               page_value(view_.get(), "return document.fullscreenElement === null;") == true;
    }));
    EXPECT_EQ(page_value(view_.get(), kPlace), kPlacedBack);
    // Without an element F11 toggles the window itself.
    testing::press(view_.get(), GDK_KEY_F11);
    ASSERT_TRUE(wait_until([&] { return window_fullscreen(window_.get()); }));
    testing::press(view_.get(), GDK_KEY_F11);
    ASSERT_TRUE(wait_until([&] { return !window_fullscreen(window_.get()); }));
}

TEST_F(ElementFullscreen, LeavingTheWindowsFullscreenAnotherWayEndsElementFullscreen) {
    ASSERT_EQ(enter(), json({"box", true}));
    // As the window manager would: the window leaves fullscreen, the page is
    // not told.
    gtk_window_unfullscreen(window_.get());
    ASSERT_TRUE(wait_until([&] { return !window_fullscreen(window_.get()); }));
    ASSERT_TRUE(wait_until([&] {
        return page_value(view_.get(), "return document.fullscreenElement === null;") == true;
    }));
    EXPECT_EQ(page_value(view_.get(), kPlace), kPlacedBack);
    EXPECT_EQ(page_value(view_.get(),
                         "return document.body.className + '|' + "
                         "document.getElementById('box').className;"),
              "|");
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    kezo::testing::WindowManager window_manager;
    // One of the program's own pages, which may call the window commands.
    kezo::g_app = &kezo::testing::start_in_process(
        kezo::testing::test_config([](kezo::KezoConfig& c) {
            c.windows.front().url = "fullscreen.html";
            c.multi_instance = true;
        }),
        nullptr, kezo::testing::context_with_pages({{"/fullscreen.html", kezo::kPage}}));
    return RUN_ALL_TESTS();
}
