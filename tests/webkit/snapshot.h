/*
 * Takes a picture of the visible part of a web view and counts the pixels close to a wanted
 * colour. snapshot_visible turns the main loop until WebKit answers and gives the caller an owning
 * Surface. The caller hands its raw pointer to count_near, which reads pixels through rgb_at and
 * judges them with near. The Surface must be tested for empty first, since the pixel readers
 * expect a real image surface.
 */
#pragma once

// What the web view shows, as pixels.

#include <array>
#include <cstdio>
#include <memory>

#include <cairo.h>
#include <webkit2/webkit2.h>

#include "support.h"

namespace kezo::testing {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The visible part of the view; empty when the engine gives none in 20 s.
inline Surface snapshot_visible(WebKitWebView* view) {
    struct Answer {
        bool done = false;
        cairo_surface_t* surface = nullptr;
    };
    auto* answer = new Answer;  // the callback may come after a timed-out wait
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* a = static_cast<Answer*>(data);
            g_autoptr(GError) error = nullptr;
            a->surface =
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (error != nullptr) {
                std::fprintf(stderr, "[Kezo] snapshot failed: %s\n", error->message);
            }
            // An error leaves surface null, yet done is still set: the waiter then returns an
            // empty Surface at once instead of running into the deadline.
            a->done = true;
        },
        answer);
    // On a timeout the Answer stays allocated, because the pending callback still holds its
    // address and will write to it. The delete below runs only after done is set, the callback's
    // last use of it.
    if (!wait_until([&] { return answer->done; })) {
        return Surface(nullptr, &cairo_surface_destroy);
    }
    Surface surface(answer->surface, &cairo_surface_destroy);
    delete answer;
    if (surface) {
        // Cairo asks for a flush before the pixel memory is read directly; drawing still pending
        // would otherwise be absent from it.
        cairo_surface_flush(surface.get());
    }
    return surface;
}

using Rgb = std::array<int, 3>;

inline Rgb rgb_at(cairo_surface_t* surface, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Stride counts bytes and may exceed width * 4. Reading a whole 32-bit word keeps the shifts
    // independent of byte order: 0xff20c040 gives {32, 192, 64}. Both x and y must lie inside the
    // surface.
    uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
            static_cast<int>(v & 0xff)};
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance) {
    for (int i = 0; i < 3; i++) {
        if (std::abs(a[i] - b[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

// How many pixels of the rectangle (clipped to the surface) are within
// `tolerance` of `colour` in every channel.
inline int count_near(cairo_surface_t* surface, int left, int top, int width, int height,
                      const Rgb& colour, int tolerance) {
    int w = cairo_image_surface_get_width(surface);
    int h = cairo_image_surface_get_height(surface);
    int found = 0;
    // With left = -5 and width = 10 the columns 0 to 4 are visited. A rectangle wholly outside the
    // surface gives 0.
    for (int y = std::max(0, top); y < std::min(h, top + height); y++) {
        for (int x = std::max(0, left); x < std::min(w, left + width); x++) {
            found += near(rgb_at(surface, x, y), colour, tolerance) ? 1 : 0;
        }
    }
    return found;
}

}  // namespace kezo::testing
