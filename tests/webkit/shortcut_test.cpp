// The activation shortcut against the real start-up in child processes of
// this program: key presses from another X client toggle the windows, and a
// shortcut that cannot be had leaves the program running without it.

#include <cstring>

#include <gtest/gtest.h>

#include "background_child.h"
#include "manual_clock.h"
#include "scenario_support.h"

// Last: the X11 headers define macros (Status, None) that our headers' names would meet.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace kezo {
namespace {

using namespace std::chrono_literals;
using testing::say;
using testing::wait_until;

// ---- child side.

// Sees the release of K after the shortcut plug-in has.
GdkFilterReturn say_k_released(GdkXEvent* native, GdkEvent*, gpointer) {
    static int releases = 0;
    const XEvent* event = static_cast<const XEvent*>(native);
    if (event->type == KeyRelease &&
        event->xkey.keycode == XKeysymToKeycode(event->xkey.display, XK_k)) {
        say("released." + std::to_string(++releases));
    }
    return GDK_FILTER_CONTINUE;
}

std::shared_ptr<testing::ManualClock>& scenario_clock() {
    static auto clock = std::make_shared<testing::ManualClock>();
    return clock;
}

// "advance" moves the shell's clock past the debounce; "quit" ends the program.
gboolean on_parent_line(GIOChannel* channel, GIOCondition, gpointer app) {
    g_autofree gchar* line = nullptr;
    if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        return G_SOURCE_REMOVE;
    }
    static int advances = 0;
    if (g_str_has_prefix(line, "advance")) {
        scenario_clock()->advance(1s);
        say("armed." + std::to_string(++advances));
    } else if (g_str_has_prefix(line, "quit")) {
        static_cast<vessa::App*>(app)->exit(0);
    }
    return G_SOURCE_CONTINUE;
}

[[noreturn]] void run_with_shortcut(const std::string& shortcut,
                                    std::function<void(vessa::App&)> body) {
    StartupConfig config = testing::test_config([&](KezoConfig& c) {
        c.windows.front().activation_shortcut = shortcut;
        // The application's bus name stays free for the other tests.
        c.multi_instance = true;
    });
    testing::run_scenario(std::move(config), std::move(body), scenario_clock());
}

void say_shown_and_end(vessa::App& app) {
    bool shown = wait_until([&] { return testing::loaded(app); });
    say(std::string("shown=") + (shown ? "1" : "0"));
    app.exit(0);
}

[[noreturn]] void scenario(const std::string& name) {
    if (name == "toggle") {
        run_with_shortcut("Ctrl+Alt+K", [](vessa::App& app) {
            if (!wait_until([&] { return testing::loaded(app); })) {
                app.exit(3);
                return;
            }
            testing::report_visibility(testing::main_of(app).gtk_window().get());
            gdk_window_add_filter(nullptr, &say_k_released, nullptr);
            GIOChannel* input = g_io_channel_unix_new(0);
            g_io_add_watch(input, G_IO_IN, &on_parent_line, &app);
            say("ready");
        });
    }
    if (name == "invalid") {
        run_with_shortcut("Ctrl+Nope", &say_shown_and_end);
    }
    if (name == "taken") {
        run_with_shortcut("ctrl+alt+j", &say_shown_and_end);
    }
    std::fprintf(stderr, "[Kezo] unknown scenario %s\n", name.c_str());
    std::exit(2);
}

// ---- parent side.

// `action` is "key" (press and release), "keydown" or "keyup".
void xdotool(const char* action) {
    gchar* argv[] = {const_cast<gchar*>("xdotool"), const_cast<gchar*>(action),
                     const_cast<gchar*>("ctrl+alt+k"), nullptr};
    gint status = -1;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                             nullptr, &status, &error))
        << error->message;
    ASSERT_EQ(status, 0);
}

TEST(ActivationShortcut, CtrlAltKFromAnotherClientTogglesOnceAHeldOneTwice) {
    testing::BackgroundChild child("toggle", testing::fresh_user_dirs());
    ASSERT_TRUE(child.wait_for_line("ready")) << child.out() << child.err();
    // Right after registration the debounce still holds: the clock moves first.
    child.send_line("advance");
    ASSERT_TRUE(child.wait_for_line("armed.1")) << child.out();
    // Press and release at one instant: the release toggles nothing.
    xdotool("key");
    EXPECT_TRUE(child.wait_for_line("visible.1=0")) << child.out() << child.err();
    ASSERT_TRUE(child.wait_for_line("released.1")) << child.out();

    child.send_line("advance");
    ASSERT_TRUE(child.wait_for_line("armed.2")) << child.out();
    xdotool("key");
    EXPECT_TRUE(child.wait_for_line("visible.2=1")) << child.out() << child.err();
    ASSERT_TRUE(child.wait_for_line("released.2")) << child.out();
    EXPECT_EQ(child.out().find("visible.3"), std::string::npos) << child.out();

    // Held past the debounce: the press hides, the release shows again.
    child.send_line("advance");
    ASSERT_TRUE(child.wait_for_line("armed.3")) << child.out();
    xdotool("keydown");
    EXPECT_TRUE(child.wait_for_line("visible.3=0")) << child.out() << child.err();
    child.send_line("advance");
    ASSERT_TRUE(child.wait_for_line("armed.4")) << child.out();
    xdotool("keyup");
    EXPECT_TRUE(child.wait_for_line("visible.4=1")) << child.out() << child.err();
    ASSERT_TRUE(child.wait_for_line("released.3")) << child.out();

    child.send_line("quit");
    EXPECT_EQ(child.wait_exit(), 0) << child.err();
    EXPECT_EQ(child.out().find("visible.5"), std::string::npos) << child.out();
}

TEST(ActivationShortcut, InvalidShortcutIsReportedAndTheProgramRunsOn) {
    testing::ChildOutput child = testing::run_child("invalid", testing::fresh_user_dirs());
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_TRUE(child.has("shown=1")) << child.out;
    EXPECT_NE(child.err.find("[Kezo] Invalid activation shortcut 'Ctrl+Nope': unknown key `Nope`"),
              std::string::npos)
        << child.err;
}

TEST(ActivationShortcut, ShortcutHeldByAnotherProgramIsReportedAndTheProgramRunsOn) {
    Display* display = gdk_x11_get_default_xdisplay();
    Window root = DefaultRootWindow(display);
    KeyCode j = XKeysymToKeycode(display, XK_j);
    XGrabKey(display, j, ControlMask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);

    testing::ChildOutput child = testing::run_child("taken", testing::fresh_user_dirs());
    XUngrabKey(display, j, ControlMask | Mod1Mask, root);
    XSync(display, False);
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_TRUE(child.has("shown=1")) << child.out;
    EXPECT_NE(child.err.find("[Kezo] Failed to bind global shortcut 'ctrl+alt+j': the key "
                             "combination is held by another program"),
              std::string::npos)
        << child.err;
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    return kezo::testing::scenario_main(argc, argv, &kezo::scenario);
}
