#include "vessa/window_state.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <glib/gstdio.h>
#include <nlohmann/json.hpp>
#include "vessa/log.h"

namespace vessa {

namespace {

using nlohmann::json;

// The plug-in's record, managed by the application.
struct WindowStateKeeper {
    WindowStateOptions options;
    std::string path;
    WindowStates states;
};

bool read_int(const json& object, const char* key, int& out) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) {
        return false;
    }
    out = found->get<int>();
    return true;
}

bool read_bool(const json& object, const char* key, bool fallback) {
    auto found = object.find(key);
    return (found != object.end() && found->is_boolean()) ? found->get<bool>() : fallback;
}

GdkWindowState state_of(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk != nullptr ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

// Takes the live window's state into the record, for the kinds in `flags`.
void capture(GtkWindow* window, WindowGeometry& geometry, std::uint32_t flags) {
    GdkWindowState state = state_of(window);
    bool maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    bool fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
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

// A remembered position is used only when it lies on a monitor that exists now.
bool on_some_monitor(GtkWindow* window, int x, int y) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        if (x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height) {
            return true;
        }
    }
    return false;
}

void restore(GtkWindow* window, const WindowGeometry& geometry, std::uint32_t flags) {
    if ((flags & kStateDecorations)) {
        gtk_window_set_decorated(window, geometry.decorated ? TRUE : FALSE);
    }
    if ((flags & kStateSize) && geometry.has_size) {
        gtk_window_resize(window, geometry.width, geometry.height);
    }
    if ((flags & kStatePosition) && geometry.has_position &&
        on_some_monitor(window, geometry.x, geometry.y)) {
        gtk_window_move(window, geometry.x, geometry.y);
    }
    if ((flags & kStateMaximized) && geometry.maximized) {
        gtk_window_maximize(window);
    }
    if ((flags & kStateFullscreen) && geometry.fullscreen) {
        gtk_window_fullscreen(window);
    }
}

Status write_states(const WindowStateKeeper& keeper) {
    gchar* dir_text = g_path_get_dirname(keeper.path.c_str());
    std::string dir(dir_text);
    g_free(dir_text);
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
        int error = errno;
        return failure("Can't create dir " + dir + ": " + std::strerror(error));
    }
    std::string text = serialize_window_states(keeper.states);
    GError* error = nullptr;
    // Written to a temporary file and renamed into place.
    if (!g_file_set_contents(keeper.path.c_str(), text.c_str(), static_cast<gssize>(text.size()),
                             &error)) {
        std::string message = error->message;
        g_error_free(error);
        return failure(message);
    }
    return success();
}

void save_quietly(const WindowStateKeeper& keeper) {
    if (Status written = write_states(keeper); !written) {
        log_line("Could not save the window state: %s", written.error().c_str());
    }
}

struct Tracker {
    std::shared_ptr<WindowStateKeeper> keeper;
    std::string label;
};

void delete_tracker(gpointer data, GClosure*) noexcept {
    delete static_cast<Tracker*>(data);
}

gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data) noexcept {
    auto* tracker = static_cast<Tracker*>(data);
    capture(GTK_WINDOW(widget), tracker->keeper->states[tracker->label],
            kStateSize | kStatePosition | kStateMaximized | kStateDecorations | kStateFullscreen);
    return FALSE;
}

gboolean on_close_request(GtkWidget* widget, GdkEvent*, gpointer data) noexcept {
    auto* tracker = static_cast<Tracker*>(data);
    capture(GTK_WINDOW(widget), tracker->keeper->states[tracker->label],
            kStateSize | kStatePosition | kStateMaximized | kStateDecorations | kStateFullscreen);
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) noexcept {
    save_quietly(*static_cast<Tracker*>(data)->keeper);
}

void track(const std::shared_ptr<WindowStateKeeper>& keeper, const WindowHandle& handle) {
    GObjectPtr<GtkWindow> window = handle.gtk_window();
    if (!window) {
        return;
    }
    if (auto found = keeper->states.find(handle.label()); found != keeper->states.end()) {
        restore(window.get(), found->second, keeper->options.flags);
    }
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

Result<WindowStates> parse_window_states(std::string_view text) {
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return failure<WindowStates>("the file does not hold a JSON object");
    }
    WindowStates states;
    for (auto& [label, value] : root.items()) {
        if (!value.is_object()) {
            return failure<WindowStates>("the entry for `" + label + "` is not an object");
        }
        WindowGeometry geometry;
        geometry.has_size = read_int(value, "width", geometry.width) &&
                            read_int(value, "height", geometry.height) && geometry.width > 0 &&
                            geometry.height > 0;
        geometry.has_position =
            read_int(value, "x", geometry.x) && read_int(value, "y", geometry.y);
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

std::string app_config_dir(const AppConfig& config) {
    char* path = g_build_filename(g_get_user_config_dir(), config.identifier.c_str(), nullptr);
    std::string text(path);
    g_free(path);
    return text;
}

Plugin window_state_plugin(WindowStateOptions options) {
    Plugin plugin;
    plugin.name = "window-state";
    plugin.setup = [options = std::move(options)](App& app) -> Status {
        auto keeper = std::make_shared<WindowStateKeeper>();
        keeper->options = options;
        char* path = g_build_filename(app_config_dir(app.config()).c_str(),
                                      options.file_name.c_str(), nullptr);
        keeper->path = path;
        g_free(path);

        gchar* contents = nullptr;
        gsize length = 0;
        GError* error = nullptr;
        if (g_file_get_contents(keeper->path.c_str(), &contents, &length, &error)) {
            Result<WindowStates> states = parse_window_states(std::string_view(contents, length));
            g_free(contents);
            if (states) {
                keeper->states = std::move(states).value();
            } else {
                // The next save replaces the damaged file.
                log_line("Ignoring the damaged window state file %s: %s", keeper->path.c_str(),
                         states.error().c_str());
            }
        } else {
            if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
                log_line("Could not read the window state file %s: %s", keeper->path.c_str(),
                         error->message);
            }
            g_error_free(error);
        }

        app.manage(keeper);
        app.add_window_listener([keeper](App&, const WindowHandle& window) {
            if (!keeper->options.filter || keeper->options.filter(window.label())) {
                track(keeper, window);
            }
        });
        app.add_exit_listener([](App& app) { save_window_state(app, 0); });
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
        if (GObjectPtr<GtkWindow> gtk = window.gtk_window()) {
            capture(gtk.get(), keeper->states[window.label()], flags);
        }
    }
    return write_states(*keeper);
}

}  // namespace vessa
