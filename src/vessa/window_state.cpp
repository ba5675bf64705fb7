/*
 * Remembers each window's size, position and mode and puts them back when a window with the same
 * label opens again. Setup creates one shared keeper and fills it from a JSON file; the window
 * listener then restores the saved entry onto a new window and connects signal handlers. Those
 * handlers copy the live state into the keeper, which is written out when a tracked window is
 * destroyed, at exit, or on a call to save_window_state. Saved sizes and positions are checked
 * against the present monitors before they are applied.
 */
#include "vessa/window_state.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glib/gstdio.h>
#include <nlohmann/json.hpp>
#include "vessa/log.h"

#include "vessa/config_dir.h"
#include "vessa/guarded.h"
#include "vessa/small_file.h"

namespace vessa {

namespace {

using nlohmann::json;

// The plug-in's record, managed by the application.
struct WindowStateKeeper {
    WindowStateOptions options;
    // Stays empty when the configuration folder is unknown; write_states then fails instead of
    // writing anywhere.
    std::string path;
    // Keyed by window label. Entries are not erased here, so a window that is not opened in this
    // run keeps its saved state through the next write.
    WindowStates states;
};

// Far beyond any screen, yet far from wrapping when sizes and positions are added.
constexpr std::int64_t kCoordinateLimit = 1 << 20;
// A saved size smaller than this is not a window a user can work with.
constexpr int kSmallestWidth = 200;
constexpr int kSmallestHeight = 150;
// How much of a restored window's top edge must lie on a monitor's work area
// for the user to reach it and move it.
constexpr int kReachableWidth = 100;
constexpr int kReachableHeight = 50;
constexpr std::size_t kStateFileLimit = 1024 * 1024;

// Reads an integer member; one beyond the coordinate limit is named in `wild`.
bool read_int(const json& object, const char* key, int& out, std::vector<std::string>& wild) {
    auto found = object.find(key);
    // A missing member or one of another type, such as 800.5, fails without being named. `out`
    // keeps its earlier value on every failure.
    if (found == object.end() || !found->is_number_integer()) {
        return false;
    }
    // The JSON library stores parsed non-negative integers as unsigned, so those are compared
    // unsigned: 18446744073709551615 read as a signed value would turn into -1 and pass. The
    // accepted range, -1048576 to 1048576, also makes the cast to int below lossless.
    bool in_range =
        found->is_number_unsigned()
            ? found->get<std::uint64_t>() <= static_cast<std::uint64_t>(kCoordinateLimit)
            : found->get<std::int64_t>() >= -kCoordinateLimit &&
                  found->get<std::int64_t>() <= kCoordinateLimit;
    if (!in_range) {
        wild.push_back(key);
        return false;
    }
    out = static_cast<int>(found->get<std::int64_t>());
    return true;
}

bool read_bool(const json& object, const char* key, bool fallback) {
    auto found = object.find(key);
    return (found != object.end() && found->is_boolean()) ? found->get<bool>() : fallback;
}

// A window that is not realized has no GdkWindow yet; it reports no state bits, which capture
// treats as the normal state.
GdkWindowState state_of(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk != nullptr ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

// Takes the live window's state into the record, for the kinds in `flags`.
void capture(GtkWindow* window, WindowGeometry& geometry, std::uint32_t flags) {
    GdkWindowState state = state_of(window);
    bool maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    bool fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    // Size and position are taken from a normal window only. One of 800x600 that gets maximized
    // keeps 800x600 in the record, so there is still a normal size to go back to after a restore.
    bool normal = !maximized && !fullscreen && (state & GDK_WINDOW_STATE_ICONIFIED) == 0;
    if ((flags & kStateSize) && normal) {
        gtk_window_get_size(window, &geometry.width, &geometry.height);
        geometry.has_size = geometry.width > 0 && geometry.height > 0;
    }
    if ((flags & kStatePosition) && normal && gtk_widget_get_visible(GTK_WIDGET(window))) {
        gtk_window_get_position(window, &geometry.x, &geometry.y);
        geometry.has_position = true;
    }
    if (flags & kStateMaximized) {
        geometry.maximized = maximized;
    }
    if (flags & kStateVisible) {
        geometry.visible = gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE;
    }
    if (flags & kStateDecorations) {
        geometry.decorated = gtk_window_get_decorated(window) != FALSE;
    }
    if (flags & kStateFullscreen) {
        geometry.fullscreen = fullscreen;
    }
}

// Asks GDK on each call, so the answer reflects the monitors connected now. With no monitors the
// list is empty, and restore then accepts neither size nor position.
std::vector<GdkRectangle> work_areas(GtkWindow* window) {
    std::vector<GdkRectangle> areas;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkRectangle area;
        gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
        areas.push_back(area);
    }
    return areas;
}

// A window at (x, y) of this width can be reached when enough of its top
// edge lies on one monitor's work area.
bool reachable_on(const GdkRectangle& area, int x, int y, int width) {
    // On a work area of 1920x1080 at 0,0, a window 800 wide at x 1850 shows 1920 - 1850 = 70
    // pixels and fails, while at x -700 it shows 100 and passes. Its y must lie between 0 and
    // 1030.
    int left = std::max(x, area.x);
    int right = std::min(x + width, area.x + area.width);
    return right - left >= std::min(kReachableWidth, width) && y >= area.y &&
           y <= area.y + area.height - kReachableHeight;
}

// The smallest size the window may take: its content's size request, and
// never less than a usable window.
std::pair<int, int> smallest_size(GtkWindow* window) {
    // GTK uses -1 for a size request that is not set, and the value also stands when there is no
    // child. A child asking for 640 by -1 gives 640x150.
    int width = -1;
    int height = -1;
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window))) {
        gtk_widget_get_size_request(child, &width, &height);
    }
    return {std::max(width, kSmallestWidth), std::max(height, kSmallestHeight)};
}

bool fits(const GdkRectangle& area, int width, int height) {
    return width <= area.width && height <= area.height;
}

// Size and position are judged apart, so one can be refused and reported while the other is still
// applied.
void restore(GtkWindow* window, const std::string& label, const WindowGeometry& geometry,
             std::uint32_t flags) {
    if ((flags & kStateDecorations)) {
        gtk_window_set_decorated(window, geometry.decorated ? TRUE : FALSE);
    }
    std::vector<GdkRectangle> areas = work_areas(window);
    // A size is taken when it is usable and fits on a monitor that exists now.
    bool size_ok = false;
    if ((flags & kStateSize) && geometry.has_size) {
        auto [least_width, least_height] = smallest_size(window);
        size_ok = geometry.width >= least_width && geometry.height >= least_height &&
                  std::any_of(areas.begin(), areas.end(), [&](const GdkRectangle& area) {
                      return fits(area, geometry.width, geometry.height);
                  });
    }
    if (size_ok) {
        gtk_window_resize(window, geometry.width, geometry.height);
    }
    // A place is taken when the window, at the size it will have, can be reached there.
    int width = geometry.width;
    // With no saved size applied, the window opens at its default size, so that width is the one
    // to test. GTK gives -1 when no default is set; the std::max below raises it to 100, and all
    // 100 pixels must then lie on one work area.
    if (!size_ok) {
        gtk_window_get_default_size(window, &width, nullptr);
    }
    bool position_ok = false;
    if ((flags & kStatePosition) && geometry.has_position) {
        position_ok = std::any_of(areas.begin(), areas.end(), [&](const GdkRectangle& area) {
            return reachable_on(area, geometry.x, geometry.y, std::max(width, kReachableWidth));
        });
    }
    if (position_ok) {
        gtk_window_move(window, geometry.x, geometry.y);
    }
    std::string ignored;
    if ((flags & kStateSize) && geometry.has_size && !size_ok) {
        ignored = "size " + std::to_string(geometry.width) + "x" + std::to_string(geometry.height);
    }
    if ((flags & kStatePosition) && geometry.has_position && !position_ok) {
        ignored += (ignored.empty() ? "" : " and ") + std::string("position ") +
                   std::to_string(geometry.x) + "," + std::to_string(geometry.y);
    }
    if (!ignored.empty()) {
        log_line(
            "Ignoring the saved %s of window `%s`: the screens cannot show it "
            "so that it can be reached",
            ignored.c_str(), label.c_str());
    }
    // Asked for after the resize and move, so the normal geometry is requested before the window
    // is maximized or made fullscreen.
    if ((flags & kStateMaximized) && geometry.maximized) {
        gtk_window_maximize(window);
    }
    if ((flags & kStateFullscreen) && geometry.fullscreen) {
        gtk_window_fullscreen(window);
    }
}

Status write_states(const WindowStateKeeper& keeper) {
    if (keeper.path.empty()) {
        return failure("the configuration folder is unknown");
    }
    g_autofree gchar* dir_text = g_path_get_dirname(keeper.path.c_str());
    std::string dir(dir_text);
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
        // Copied at once, since building the message can allocate and change errno.
        int error = errno;
        return failure("Can't create dir " + dir + ": " + std::strerror(error));
    }
    std::string text = serialize_window_states(keeper.states);
    g_autoptr(GError) error = nullptr;
    // Written to a temporary file and renamed into place.
    if (!g_file_set_contents(keeper.path.c_str(), text.c_str(), static_cast<gssize>(text.size()),
                             &error)) {
        return failure(error->message);
    }
    return success();
}

void save_quietly(const WindowStateKeeper& keeper) {
    if (Status written = write_states(keeper); !written) {
        log_line("Could not save the window state: %s", written.error().c_str());
    }
}

// The data of one signal connection. Its shared pointer keeps the keeper alive for as long as the
// connection exists.
struct Tracker {
    std::shared_ptr<WindowStateKeeper> keeper;
    std::string label;
};

// GLib calls this when the closure is finalized, after a disconnect or when the window goes, so
// each connection must own a separate Tracker.
void delete_tracker(gpointer data, GClosure*) noexcept {
    delete static_cast<Tracker*>(data);
}

// Visibility is left out: once loaded, that value changes only through save_window_state. The set
// is fixed and does not follow options.flags, which govern restoring.
void capture_tracked(GtkWidget* widget, Tracker& tracker) {
    capture(GTK_WINDOW(widget), tracker.keeper->states[tracker.label],
            kStateSize | kStatePosition | kStateMaximized | kStateDecorations | kStateFullscreen);
}

// Serves both configure-event and window-state-event, whose handlers take the same arguments.
// Returning FALSE lets other handlers and GTK's own go on with the event.
gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data) noexcept {
    guarded("Keeping the window state",
            [&] { capture_tracked(widget, *static_cast<Tracker*>(data)); });
    return FALSE;
}

// Takes the state while the window still exists; on_destroy only saves the record and does not
// read the widget. Returning FALSE lets the close proceed unless another handler stops it.
gboolean on_close_request(GtkWidget* widget, GdkEvent*, gpointer data) noexcept {
    guarded("Keeping the window state",
            [&] { capture_tracked(widget, *static_cast<Tracker*>(data)); });
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) noexcept {
    guarded("Saving the window state", [&] { save_quietly(*static_cast<Tracker*>(data)->keeper); });
}

void track(const std::shared_ptr<WindowStateKeeper>& keeper, const WindowHandle& handle) {
    GObjectPtr<GtkWindow> window = handle.gtk_window();
    if (!window) {
        return;
    }
    // Restoring comes before connecting: restore reads the map entry by reference, and the
    // handlers connected below write to that same entry.
    if (auto found = keeper->states.find(handle.label()); found != keeper->states.end()) {
        restore(window.get(), handle.label(), found->second, keeper->options.flags);
    }
    // Handlers and signal names are paired by position, so both arrays and the loop's 4 must
    // change together. Each pass makes its own Tracker, because each closure deletes the one it
    // was given.
    GCallback handlers[] = {G_CALLBACK(&on_configure), G_CALLBACK(&on_configure),
                            G_CALLBACK(&on_close_request), G_CALLBACK(&on_destroy)};
    const char* signals[] = {"configure-event", "window-state-event", "delete-event", "destroy"};
    for (int i = 0; i < 4; ++i) {
        g_signal_connect_data(window.get(), signals[i], handlers[i],
                              new Tracker{keeper, handle.label()}, &delete_tracker,
                              static_cast<GConnectFlags>(0));
    }
}

}  // namespace

Result<WindowStates> parse_window_states(std::string_view text, std::vector<std::string>* skipped) {
    // Parsing runs with exceptions turned off, so malformed text comes back as a discarded value
    // and is handled together with valid JSON that is not an object.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return failure<WindowStates>("the file does not hold a JSON object");
    }
    WindowStates states;
    for (auto& [label, value] : root.items()) {
        // One damaged entry costs only its own window's state.
        if (!value.is_object()) {
            if (skipped != nullptr) {
                skipped->push_back("the entry for `" + label + "` is not an object");
            }
            continue;
        }
        WindowGeometry geometry;
        std::vector<std::string> wild;
        // All four are read before the result is judged, so one message can name every member out
        // of range. With width 800, height 600, x 2000000 and y 10, has_size is true, has_position
        // is false and the message names x.
        bool width = read_int(value, "width", geometry.width, wild);
        bool height = read_int(value, "height", geometry.height, wild);
        bool x = read_int(value, "x", geometry.x, wild);
        bool y = read_int(value, "y", geometry.y, wild);
        if (!wild.empty() && skipped != nullptr) {
            std::string names;
            for (const std::string& name : wild) {
                names += (names.empty() ? "" : ", ") + name;
            }
            skipped->push_back("the " + names + " of `" + label + "` out of range");
        }
        // A zero or negative size passes read_int but does not count as a size. Negative x and y
        // are kept, as a monitor may lie left of or above the origin.
        geometry.has_size = width && height && geometry.width > 0 && geometry.height > 0;
        geometry.has_position = x && y;
        geometry.maximized = read_bool(value, "maximized", false);
        geometry.visible = read_bool(value, "visible", true);
        geometry.decorated = read_bool(value, "decorated", true);
        geometry.fullscreen = read_bool(value, "fullscreen", false);
        states.emplace(label, geometry);
    }
    return states;
}

std::string serialize_window_states(const WindowStates& states) {
    json root = json::object();
    for (const auto& [label, geometry] : states) {
        json entry = {{"maximized", geometry.maximized},
                      {"visible", geometry.visible},
                      {"decorated", geometry.decorated},
                      {"fullscreen", geometry.fullscreen}};
        // An unknown size or position is left out, so parsing the text again gives has_size or
        // has_position false rather than a window of 0x0 at 0,0.
        if (geometry.has_size) {
            entry["width"] = geometry.width;
            entry["height"] = geometry.height;
        }
        if (geometry.has_position) {
            entry["x"] = geometry.x;
            entry["y"] = geometry.y;
        }
        root[label] = entry;
    }
    return root.dump(2);
}

Result<std::string> app_config_dir(const AppConfig& config) {
    Result<std::string> base = user_config_dir();
    if (!base) {
        return base;
    }
    g_autofree char* path = g_build_filename(base->c_str(), config.identifier.c_str(), nullptr);
    return std::string(path);
}

namespace {

// Leaves keeper.states empty when the file can't be read or parsed, so a bad file costs the saved
// state but does not stop the start.
void load_states(WindowStateKeeper& keeper) {
    // What a save that was killed left beside the file.
    remove_stale_save_temporaries(keeper.path);
    Result<std::optional<std::string>> text = read_small_file(keeper.path, kStateFileLimit);
    if (!text) {
        log_line("Ignoring the window state file %s", text.error().c_str());
        return;
    }
    if (!text.value()) {
        return;
    }
    std::vector<std::string> skipped;
    Result<WindowStates> states = parse_window_states(*text.value(), &skipped);
    if (!states) {
        // The next save replaces the damaged file.
        log_line("Ignoring the damaged window state file %s: %s", keeper.path.c_str(),
                 states.error().c_str());
        return;
    }
    for (const std::string& reason : skipped) {
        log_line("Ignoring part of the window state file %s: %s", keeper.path.c_str(),
                 reason.c_str());
    }
    keeper.states = std::move(states).value();
}

}  // namespace

Plugin window_state_plugin(WindowStateOptions options) {
    Plugin plugin;
    plugin.name = "window-state";
    plugin.setup = [options = std::move(options)](App& app) -> Status {
        auto keeper = std::make_shared<WindowStateKeeper>();
        keeper->options = options;
        Result<std::string> dir = app_config_dir(app.config());
        if (dir) {
            g_autofree char* path =
                g_build_filename(dir->c_str(), options.file_name.c_str(), nullptr);
            keeper->path = path;
            load_states(*keeper);
        } else {
            log_line("The window state is not kept: %s", dir.error().c_str());
        }

        // save_window_state finds the keeper through the application, while the window listener
        // holds the same object by shared pointer.
        app.manage(keeper);
        app.add_window_listener([keeper](App&, const WindowHandle& window) {
            if (!keeper->options.filter || keeper->options.filter(window.label())) {
                track(keeper, window);
            }
        });
        // Flags of 0 take nothing from the live windows: what the handlers recorded is written as
        // it stands.
        app.add_exit_listener([](App& app) {
            if (Status saved = save_window_state(app, 0); !saved) {
                log_line("Could not save the window state: %s", saved.error().c_str());
            }
        });
        return success();
    };
    return plugin;
}

Status save_window_state(App& app, std::uint32_t flags) {
    std::shared_ptr<WindowStateKeeper> keeper = app.try_state<WindowStateKeeper>();
    if (!keeper) {
        return failure("the window-state plug-in is not registered");
    }
    for (const WindowHandle& window : app.windows().all()) {
        if (keeper->options.filter && !keeper->options.filter(window.label())) {
            continue;
        }
        // A window without a GTK object keeps its remembered entry. A label with no entry yet gets
        // a default one here, even with flags of 0.
        if (GObjectPtr<GtkWindow> gtk = window.gtk_window()) {
            capture(gtk.get(), keeper->states[window.label()], flags);
        }
    }
    return write_states(*keeper);
}

}  // namespace vessa
