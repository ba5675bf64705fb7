#pragma once

// A window manager for tests that need one (fullscreen, minimizing, focus),
// started by the test and ended by its own pid.
//
// Include it last: the X11 headers define macros (Status, None) that other
// headers' names would meet.

#include <csignal>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "support.h"

namespace kezo::testing {

// The window its _NET_SUPPORTING_WM_CHECK property names, or None.
inline Window supporting_wm_check(Display* display, Window window) {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    int status = XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &count, &after, &data);
    if (gdk_x11_display_error_trap_pop(gdk_display_get_default()) == 0 && status == Success &&
        type == XA_WINDOW && format == 32 && count == 1) {
        named = *reinterpret_cast<Window*>(data);
    }
    if (data) {
        XFree(data);
    }
    return named;
}

// A running window manager names a live window of its own on the root
// window, and that window names itself; a stale property from one that
// ended names a window that is gone.
inline bool window_manager_running() {
    Display* display = gdk_x11_get_default_xdisplay();
    Window check = supporting_wm_check(display, DefaultRootWindow(display));
    return check != None && supporting_wm_check(display, check) == check;
}

// A round trip through the window manager: it asks the window manager for
// the frame extents of a window of our own that is never shown, and waits
// for the answer, a property the window manager sets on it. The window
// manager handles requests in the order they reach it, so by the answer it
// has handled every request this program sent before, and the X events that
// they caused for our windows have all reached GDK and been handled. Only
// these requests touch that window, so no other answer can stand for one.
class WindowManagerRoundTrip {
  public:
    WindowManagerRoundTrip() {
        display_ = gdk_x11_get_default_xdisplay();
        extents_ = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
        request_ = XInternAtom(display_, "_NET_REQUEST_FRAME_EXTENTS", False);
        probe_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display_, probe_, PropertyChangeMask);
        gdk_window_add_filter(nullptr, &WindowManagerRoundTrip::on_event, this);
    }
    WindowManagerRoundTrip(const WindowManagerRoundTrip&) = delete;
    WindowManagerRoundTrip& operator=(const WindowManagerRoundTrip&) = delete;
    ~WindowManagerRoundTrip() {
        gdk_window_remove_filter(nullptr, &WindowManagerRoundTrip::on_event, this);
        XDestroyWindow(display_, probe_);
        XFlush(display_);
    }

    // True once the window manager has answered.
    bool run() {
        int asked = ++asked_;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = probe_;
        event.xclient.message_type = request_;
        event.xclient.format = 32;
        XSendEvent(display_, DefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display_);
        if (!wait_until([&] { return answered_ >= asked; })) {
            return false;
        }
        // What came before the answer is with GDK now: let it all be handled.
        return wait_until([] { return !gdk_events_pending(); });
    }

  private:
    static GdkFilterReturn on_event(GdkXEvent* native, GdkEvent*, gpointer data) noexcept {
        auto* self = static_cast<WindowManagerRoundTrip*>(data);
        const XEvent* event = static_cast<const XEvent*>(native);
        if (event->type == PropertyNotify && event->xproperty.window == self->probe_ &&
            event->xproperty.atom == self->extents_ && event->xproperty.state == PropertyNewValue) {
            ++self->answered_;
        }
        return GDK_FILTER_CONTINUE;
    }

    Display* display_ = nullptr;
    Window probe_ = None;
    Atom extents_ = None;
    Atom request_ = None;
    int asked_ = 0;
    int answered_ = 0;
};

// A window manager, for minimizing and focus; ended by its own pid.
class WindowManager {
  public:
    WindowManager() {
        gchar* argv[] = {const_cast<gchar*>("openbox"), nullptr};
        g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &pid_,
                      nullptr);
        EXPECT_TRUE(wait_until(&window_manager_running)) << "no window manager came up";
    }
    ~WindowManager() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

  private:
    GPid pid_ = 0;
};

}  // namespace kezo::testing
