// The scene in the real program: a run started through the game page is
// drawn in the main window, with one player and then in split view. The
// snapshots are kept in the build tree (scene-1p.png, scene-2p.png).

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game_page.h"
#include "snapshot.h"
#include "support.h"

namespace kezo {
namespace {

using nlohmann::json;
using testing::page_json;
using testing::wait_until;

vessa::App* g_app = nullptr;

WebKitWebView* game_view() {
    return testing::game_view(*g_app, "draw");
}

// The window is on screen and the page and its view have taken its size,
// so the places the page reports are where the snapshot shows them.
bool shown_at_size(WebKitWebView* view) {
    return wait_until([&] {
        std::optional<vessa::WindowHandle> window = g_app->window("kezo");
        if (!window || !window->is_visible().value_or(false) ||
            !gtk_widget_get_mapped(GTK_WIDGET(view))) {
            return false;
        }
        int w = gtk_widget_get_allocated_width(GTK_WIDGET(view));
        int h = gtk_widget_get_allocated_height(GTK_WIDGET(view));
        std::optional<std::string> page = page_json(
            view,
            "return [innerWidth, innerHeight, document.visibilityState,"
            " FWD === Math.ceil(innerWidth / PIX) && H === Math.ceil(innerHeight / PIX)];");
        return w > 100 && page && json::parse(*page) == json::array({w, h, "visible", true});
    });
}

struct Snapshot {
    cairo_surface_t* surface = nullptr;
    Snapshot() = default;
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    ~Snapshot() {
        if (surface != nullptr) {
            cairo_surface_destroy(surface);
        }
    }
};

size_t colours(cairo_surface_t* surface);

// A snapshot of the view at its full size; on a loaded machine the first one
// may come before the compositor has the page's frame.
bool snapshot(WebKitWebView* view, Snapshot& out) {
    int w = gtk_widget_get_allocated_width(GTK_WIDGET(view));
    int h = gtk_widget_get_allocated_height(GTK_WIDGET(view));
    wait_until([&] {
        if (out.surface != nullptr) {
            cairo_surface_destroy(out.surface);
        }
        out.surface = testing::snapshot_visible(view).release();
        return out.surface != nullptr && cairo_image_surface_get_width(out.surface) == w &&
               cairo_image_surface_get_height(out.surface) == h && colours(out.surface) > 8;
    });
    return out.surface != nullptr;
}

std::string pixel(cairo_surface_t* surface, int x, int y) {
    int w = cairo_image_surface_get_width(surface);
    int h = cairo_image_surface_get_height(surface);
    if (x < 0 || y < 0 || x >= w || y >= h) {
        return "outside";
    }
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    return out;
}

size_t colours(cairo_surface_t* surface) {
    std::set<std::string> seen;
    int w = cairo_image_surface_get_width(surface);
    int h = cairo_image_surface_get_height(surface);
    for (int y = 0; y < h; y += 7) {
        for (int x = 0; x < w; x += 7) {
            seen.insert(pixel(surface, x, y));
        }
    }
    return seen.size();
}

void keep(cairo_surface_t* surface, const char* name) {
    std::string path = std::string(KEZO_BINARY_DIR) + "/" + name;
    EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
}

// Puts the players at fixed places, stops the simulation, hides the page's
// windows and waits for two drawn frames; gives the screen places (CSS
// pixels) of each hero's body.
json place_players(WebKitWebView* view) {
    std::optional<std::string> got = page_json(view, R"(
        PAUSED = true;
        for (const [i, dx] of [[0, -60], [1, -40]]) {
            const r = rec(i);
            Object.assign(r, { mode: 'play', x: laneG(5000) + dx, y: 5000 + 20 * i, v: 0, trick: null, z: 0, dir: 0, head: 0, ptr: null });
        }
        document.querySelectorAll('body > *:not(canvas)').forEach((e) => { e.style.visibility = 'hidden'; });
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        const fy = Math.round(H * VF) - 6;
        const at = (x, y) => [Math.floor((x + 0.5) * PIX), Math.floor((y + 0.5) * PIX)];
        return { NP, PIX, one: at(Math.round(W / 2) - 3, fy), two: at(FWD - W + Math.round(W / 2) - 3, fy) };
    )");
    return got ? json::parse(*got) : json();
}

void start_run(WebKitWebView* view) {
    std::optional<std::string> got = page_json(view, R"(
        if (WELCOME_ON) {
            document.getElementById('wnm').value = 'Kim';
            welcomeGo();
        }
        start();
        return s.mode;
    )");
    ASSERT_EQ(got, std::optional<std::string>("\"play\""));
}

TEST(Scene, OnePlayerThenSplitViewAreDrawnInTheWindow) {
    WebKitWebView* view = game_view();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(shown_at_size(view)) << "the window was not shown at its size";
    start_run(view);

    json one = place_players(view);
    ASSERT_EQ(one["NP"], 1);
    Snapshot a;
    ASSERT_TRUE(snapshot(view, a));
    keep(a.surface, "scene-1p.png");
    EXPECT_GT(colours(a.surface), 8u) << "the window is blank";
    EXPECT_EQ(pixel(a.surface, one["one"][0], one["one"][1]), "#7a4e2d");

    ASSERT_TRUE(page_json(view, "setPlayers(2); start(); return NP;"));
    json two = place_players(view);
    ASSERT_EQ(two["NP"], 2);
    Snapshot b;
    ASSERT_TRUE(snapshot(view, b));
    keep(b.surface, "scene-2p.png");
    EXPECT_GT(colours(b.surface), 8u) << "the window is blank";
    EXPECT_EQ(pixel(b.surface, two["one"][0], two["one"][1]), "#7a4e2d");
    // Player 2 is the husky by default, in the right half.
    EXPECT_EQ(pixel(b.surface, two["two"][0], two["two"][1]), "#2d323c");
    page_json(view, "setPlayers(1); return 1;");
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    kezo::g_app = &kezo::testing::start_on_game_page();
    return RUN_ALL_TESTS();
}
