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
