/*
 * Reports system-wide key combinations to one handler by grabbing keys on the X11 root window.
 * add_to loads the Xlib calls, builds the shared Grabs and installs a GDK event filter;
 * register_shortcut turns a Shortcut into a keycode and a modifier mask, grabs it and lists it in
 * Grabs. Key events then pass through on_x_event to deliver, which matches them against that list
 * and remembers the pressed grab until its key is released. The destructor takes the filter out
 * before it gives the grabs back.
 */
#include "vessa/global_shortcut.h"

#include <dlfcn.h>

#include <charconv>
#include <exception>
#include <optional>
#include <string>

#include "vessa/log.h"

// Last: Xlib defines macros (Status, None) that would meet names above.
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#undef Status

namespace vessa {

namespace {

// What the plug-in calls of libX11.
struct X11Library {
    KeyCode (*keysym_to_keycode)(Display*, KeySym) = nullptr;
    int (*grab_key)(Display*, int, unsigned int, Window, Bool, int, int) = nullptr;
    int (*ungrab_key)(Display*, int, unsigned int, Window) = nullptr;
};

// The library is left loaded, since the returned pointers lead into it and a dlclose could leave
// them dangling.
Result<X11Library> load_x11() {
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        return failure<X11Library>(error != nullptr ? error : "libX11.so.6: not found");
    }
    X11Library x11;
    x11.keysym_to_keycode =
        reinterpret_cast<decltype(x11.keysym_to_keycode)>(dlsym(handle, "XKeysymToKeycode"));
    x11.grab_key = reinterpret_cast<decltype(x11.grab_key)>(dlsym(handle, "XGrabKey"));
    x11.ungrab_key = reinterpret_cast<decltype(x11.ungrab_key)>(dlsym(handle, "XUngrabKey"));
    if (!x11.keysym_to_keycode || !x11.grab_key || !x11.ungrab_key) {
        return failure<X11Library>("libX11.so.6 lacks the key grab functions");
    }
    return x11;
}

// The lock keys' states a grab must not depend on.
constexpr unsigned kLockMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// The state bits that deliver compares; the lock bits fall away. With Ctrl, Shift and Mod2 set the
// state is 4 + 1 + 16 = 21, and 21 & 77 leaves 5, the mask registered for Ctrl+Shift.
constexpr unsigned kModifierMasks = ControlMask | Mod1Mask | ShiftMask | Mod4Mask;

// Yields just the masks that kModifierMasks keeps, because deliver compares for equality: a
// modifier added here must be added there too, or its grab would never match.
unsigned x11_modifiers(std::uint32_t modifiers) {
    unsigned mask = 0;
    mask |= (modifiers & kModifierCtrl) ? ControlMask : 0;
    mask |= (modifiers & kModifierAlt) ? Mod1Mask : 0;
    mask |= (modifiers & kModifierShift) ? ShiftMask : 0;
    mask |= (modifiers & kModifierSuper) ? Mod4Mask : 0;
    return mask;
}

// Letters map to the lowercase keysyms: "C" gives XK_a + 2, which is XK_c. Names are matched
// exactly, so "c" or "space" gives NoSymbol, which register_shortcut turns into a failure.
KeySym keysym_of(const std::string& key) {
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
        return XK_a + static_cast<KeySym>(key[0] - 'A');
    }
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
        return XK_0 + static_cast<KeySym>(key[0] - '0');
    }
    unsigned number = 0;
    // A lone "F" has already been taken as a letter. "F12" reads as 12 and gives XK_F1 + 11; "F0"
    // and "F25" are out of range and end as NoSymbol.
    if (key.size() > 1 && key[0] == 'F' &&
        std::from_chars(key.data() + 1, key.data() + key.size(), number).ec == std::errc() &&
        number >= 1 && number <= 24) {
        return XK_F1 + static_cast<KeySym>(number - 1);
    }
    static const std::pair<const char*, KeySym> named[] = {
        {"Space", XK_space}, {"Enter", XK_Return}, {"Escape", XK_Escape}, {"Tab", XK_Tab},
        {"Up", XK_Up},       {"Down", XK_Down},    {"Left", XK_Left},     {"Right", XK_Right},
    };
    for (const auto& [name, keysym] : named) {
        if (key == name) {
            return keysym;
        }
    }
    return NoSymbol;
}

struct Grab {
    Shortcut shortcut;
    KeyCode keycode = 0;
    unsigned modifiers = 0;
};

}  // namespace

// Lives as long as the plug-in; the X event filter reaches it weakly.
struct GlobalShortcuts::Grabs {
    // The application keeps the plug-in; it is reached weakly all the same,
    // so a key that arrives while the App is going does nothing.
    AppHandle app;
    ShortcutHandler handler;
    X11Library x11;
    Display* display = nullptr;
    Window root = 0;
    // Filled by register_shortcut only after the server has accepted the grabs; the destructor
    // ungrabs from this list.
    std::vector<Grab> grabs;
    // The grab whose key is down.
    std::optional<Grab> held;
    std::weak_ptr<Grabs>* filter_data = nullptr;
};

namespace {

using Grabs = GlobalShortcuts::Grabs;

// A press that matches activates the grab, and the release of that key ends
// it whichever modifiers are let go first: both are reported, the key's
// repeats in between are not.
void deliver(Grabs& grabs, const XKeyEvent& key, ShortcutState state) {
    if (state == ShortcutState::Released) {
        if (!grabs.held || grabs.held->keycode != key.keycode) {
            return;
        }
        // The shortcut is copied and `held` cleared before the handler runs, so a handler that
        // throws cannot leave the key marked as down, which would swallow its next press.
        Shortcut fired = grabs.held->shortcut;
        grabs.held.reset();
        if (App* app = grabs.app.get()) {
            grabs.handler(*app, fired, ShortcutEvent{state});
        }
        return;
    }
    if (grabs.held && grabs.held->keycode == key.keycode) {
        return;  // the key repeating while held
    }
    for (const Grab& grab : grabs.grabs) {
        if (grab.keycode == key.keycode && (key.state & kModifierMasks) == grab.modifiers) {
            grabs.held = grab;
            // A copy, because the handler may call register_shortcut, whose push_back can move the
            // vector's elements while the handler still uses its reference.
            Shortcut fired = grab.shortcut;
            if (App* app = grabs.app.get()) {
                grabs.handler(*app, fired, ShortcutEvent{state});
            }
            return;
        }
    }
}

GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer data) noexcept {
    const XEvent* event = static_cast<const XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease) {
        return GDK_FILTER_CONTINUE;
    }
    // The lock keeps Grabs alive until the handler returns, even if the handler lets go of the
    // plug-in.
    std::shared_ptr<Grabs> grabs = static_cast<std::weak_ptr<Grabs>*>(data)->lock();
    if (!grabs || event->xkey.root != grabs->root) {
        return GDK_FILTER_CONTINUE;
    }
    try {
        deliver(*grabs, event->xkey,
                event->type == KeyPress ? ShortcutState::Pressed : ShortcutState::Released);
    } catch (const std::exception& error) {
        log_line("A global shortcut action failed: %s", error.what());
    } catch (...) {
        log_line("A global shortcut action failed");
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace

Result<std::shared_ptr<GlobalShortcuts>> GlobalShortcuts::add_to(App& app,
                                                                 ShortcutHandler handler) {
    using Made = Result<std::shared_ptr<GlobalShortcuts>>;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return Made::failure("global shortcuts need an X11 display");
    }
    Result<X11Library> x11 = load_x11();
    if (!x11) {
        return Made::failure(x11.error());
    }
    auto grabs = std::make_shared<Grabs>();
    grabs->app = AppHandle(app);
    grabs->handler = std::move(handler);
    grabs->x11 = x11.value();
    grabs->display = gdk_x11_display_get_xdisplay(display);
    grabs->root = gdk_x11_get_default_root_xwindow();
    grabs->filter_data = new std::weak_ptr<Grabs>(grabs);
    gdk_window_add_filter(nullptr, &on_x_event, grabs->filter_data);

    // The constructor is private, which rules out make_shared. From here on the plug-in's
    // destructor is what removes the filter.
    std::shared_ptr<GlobalShortcuts> plugin(new GlobalShortcuts(grabs));
    app.manage(plugin);
    return plugin;
}

GlobalShortcuts::GlobalShortcuts(std::shared_ptr<Grabs> grabs) : grabs_(std::move(grabs)) {}

GlobalShortcuts::~GlobalShortcuts() {
    // The filter goes first, because GDK would otherwise call on_x_event with a deleted weak
    // pointer.
    gdk_window_remove_filter(nullptr, &on_x_event, grabs_->filter_data);
    delete grabs_->filter_data;
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
        // Trapped because an X error outside a trap ends the program by default; a failed ungrab
        // does not matter here.
        gdk_x11_display_error_trap_push(display);
        for (const Grab& grab : grabs_->grabs) {
            for (unsigned locks : kLockMasks) {
                grabs_->x11.ungrab_key(grabs_->display, grab.keycode, grab.modifiers | locks,
                                       grabs_->root);
            }
        }
        gdk_x11_display_error_trap_pop_ignored(display);
    }
}

Status GlobalShortcuts::register_shortcut(const Shortcut& shortcut) {
    KeySym keysym = keysym_of(shortcut.key);
    // XKeysymToKeycode gives 0 for a keysym no key produces, and NoSymbol is given the same value,
    // so one test covers both. Zero must not reach XGrabKey, where it is AnyKey and would ask for
    // the whole keyboard.
    KeyCode keycode =
        keysym == NoSymbol ? 0 : grabs_->x11.keysym_to_keycode(grabs_->display, keysym);
    if (keycode == 0) {
        return failure("no key of this keyboard gives `" + shortcut.key + "`");
    }
    const unsigned modifiers = x11_modifiers(shortcut.modifiers);
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    // X compares a grab's modifiers exactly, so each shortcut takes four grabs, one for each state
    // of the lock keys.
    for (unsigned locks : kLockMasks) {
        grabs_->x11.grab_key(grabs_->display, keycode, modifiers | locks, grabs_->root, False,
                             GrabModeAsync, GrabModeAsync);
    }
    // Waits for the server's answer: another program's grab is refused.
    if (gint error = gdk_x11_display_error_trap_pop(display); error != 0) {
        // Some of the four grabs may have been granted before another was refused, so all are
        // released; errors for those not held are ignored.
        gdk_x11_display_error_trap_push(display);
        for (unsigned locks : kLockMasks) {
            grabs_->x11.ungrab_key(grabs_->display, keycode, modifiers | locks, grabs_->root);
        }
        gdk_x11_display_error_trap_pop_ignored(display);
        return failure(error == BadAccess ? "the key combination is held by another program"
                                          : "the X server refused the key grab (error " +
                                                std::to_string(error) + ")");
    }
    grabs_->grabs.push_back({shortcut, keycode, modifiers});
    return success();
}

}  // namespace vessa
