/*
 * Turns the program's configuration into web-view windows. `build_webview_window` serves the
 * configured window and popups alike: it prepares the data folder, feeds the first window entry's
 * settings and the initialization scripts to a builder, applies a popup's own features after them,
 * then builds the window and shows it if asked. Set-up that needs the finished web view runs apart
 * from this, in the attacher that `attach_webview_hooks` registers. Title, size and script rows
 * come from functions that depend on their arguments alone, and failures travel back as a
 * `Result`.
 */
#include "app/window/window_builder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <glib.h>
#include <glib/gstdio.h>

#include "app/download/engine_download.h"
#include "app/window/download_app.h"
#include "app/window/joined_scripts.h"
#include "app/window/last_url.h"
#include "app/window/life_cycle.h"
#include "app/window/popups.h"
#include "app/window/webview_hooks.h"
#include "util/page_runtime.h"
#include "vessa/config_dir.h"
#include "vessa/gobject_ptr.h"
#include "vessa/os_error.h"

namespace kezo {

namespace {

// GDK reports geometry in scaled application pixels, so the scale factor turns it into device
// pixels: 1920x1080 at scale 2 becomes 3840x2160. The display and monitor are borrowed from GDK
// and must not be unreferenced. A display may name no primary monitor, and the caller then gets no
// size limit.
std::optional<MonitorSize> primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return std::nullopt;
    }
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) {
        return std::nullopt;
    }
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    int scale = gdk_monitor_get_scale_factor(monitor);
    return MonitorSize{area.width * scale, area.height * scale, scale};
}

// No base address is given, so text without a scheme, such as a bare path, does not count as
// valid.
bool parses_as_absolute_url(const std::string& text) {
    return g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr);
}

// GTK puts what stands before the colon at one end of the bar and the rest at the other. A window
// of fixed size gets no maximize button.
const char* decoration_layout(bool resizable) {
    return resizable ? "menu:minimize,maximize,close" : "menu:minimize,close";
}

// The header bar's handlers hold it weakly: once it is gone they do nothing.
using HeaderBarRef = vessa::WeakRef<GtkHeaderBar>;

void delete_header_bar_ref(gpointer data, GClosure*) noexcept {
    delete static_cast<HeaderBarRef*>(data);
}

// `get()` yields a strong reference, so the bar can't be destroyed between the check and the call.
// The title is read from the window afresh, as the notification carries no value.
void sync_header_bar_title(GtkWindow* window, GParamSpec*, gpointer data) noexcept {
    vessa::GObjectPtr<GtkHeaderBar> bar = static_cast<HeaderBarRef*>(data)->get();
    if (bar) {
        gtk_header_bar_set_title(bar.get(), gtk_window_get_title(window));
    }
}

void sync_header_bar_layout(GtkWindow* window, GParamSpec*, gpointer data) noexcept {
    vessa::GObjectPtr<GtkHeaderBar> bar = static_cast<HeaderBarRef*>(data)->get();
    if (bar) {
        gtk_header_bar_set_decoration_layout(bar.get(),
                                             decoration_layout(gtk_window_get_resizable(window)));
    }
}

// Wayland compositors may draw no title bar of their own; give the window one.
void add_wayland_header_bar(const vessa::WindowHandle& handle) {
    vessa::GObjectPtr<GtkWindow> window = handle.gtk_window();
    if (!window) {
        std::fprintf(stderr, "[Kezo] No GTK window for the title bar: %s\n",
                     "the window no longer exists");
        return;
    }
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window.get()));
    // Comparing the type's name avoids a need for GDK's Wayland headers. An undecorated window
    // stays bare, and a title bar that is already set is not replaced.
    if (display == nullptr || g_strcmp0(G_OBJECT_TYPE_NAME(display), "GdkWaylandDisplay") != 0 ||
        !gtk_window_get_decorated(window.get()) ||
        gtk_window_get_titlebar(window.get()) != nullptr) {
        return;
    }
    GtkWidget* bar = gtk_header_bar_new();
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(bar),
                                         decoration_layout(gtk_window_get_resizable(window.get())));
    gtk_header_bar_set_title(GTK_HEADER_BAR(bar), gtk_window_get_title(window.get()));
    // GTK 3 widgets start hidden, so without this the title bar would stay invisible when the
    // window is shown.
    gtk_widget_show(bar);
    // The window takes over the bar's floating reference and owns it from here on. GTK may not
    // apply a title bar to a window that is already visible, so this must come before the window
    // is shown.
    gtk_window_set_titlebar(window.get(), bar);
    // Each connection gets a reference object of its own, because each closure deletes its data
    // when it goes; one object shared by both would be freed twice.
    g_signal_connect_data(window.get(), "notify::title", G_CALLBACK(&sync_header_bar_title),
                          new HeaderBarRef(GTK_HEADER_BAR(bar)), &delete_header_bar_ref,
                          static_cast<GConnectFlags>(0));
    g_signal_connect_data(window.get(), "notify::resizable", G_CALLBACK(&sync_header_bar_layout),
                          new HeaderBarRef(GTK_HEADER_BAR(bar)), &delete_header_bar_ref,
                          static_cast<GConnectFlags>(0));
}

}  // namespace

Result<vessa::WindowHandle> open_configured_window(vessa::App& app, const KezoConfig& kezo_config,
                                                   const vessa::AppConfig& app_config,
                                                   const std::string& label) {
    if (kezo_config.windows.empty()) {
        return failure<vessa::WindowHandle>(
            "kezo.json must define at least one window configuration");
    }
    // Later entries in `windows` are ignored: the first one sets up the window. `show_at_once`
    // keeps its default of false below, so the window comes back hidden and the caller has to
    // reveal it.
    const WindowConfig& first = kezo_config.windows.front();
    if (first.url_type != "web" && first.url_type != "local") {
        return failure<vessa::WindowHandle>("url_type must be 'web' or 'local', got '" +
                                            first.url_type + "'");
    }
    WindowRequest request;
    request.start_address = first.url;
    request.label = label;
    return build_webview_window(app, kezo_config, app_config, std::move(request));
}

std::string configuration_script(const WindowConfig& window) {
    nlohmann::json value = serialize_window_config(window);
    // Indexing a JSON array or scalar by key throws, so the flag is added to an object only.
    if (value.is_object()) {
        value["site_styles"] = true;
    }
    // By default `dump` throws on text that is not valid UTF-8; the `replace` handler writes the
    // replacement character instead. The indent of -1 keeps the output on one line.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "window.kezoConfig = " + text;
}

std::vector<InjectionRow> initialization_scripts(const KezoConfig& config,
                                                 const ScriptLookup& lookup) {
    using vessa::ScriptFrames;
    // `windows` must not be empty, since `front()` on an empty vector is undefined;
    // `build_webview_window` checks this before it calls.
    const WindowConfig& first = config.windows.front();
    std::vector<InjectionRow> rows;
    // The configuration row leads, so `window.kezoConfig` is assigned ahead of the rows that
    // follow.
    rows.push_back({"configuration", configuration_script(first), ScriptFrames::All});
    auto add = [&](const char* name, ScriptFrames frames) {
        if (std::optional<std::string_view> source = lookup(name)) {
            rows.push_back({name, std::string(*source), frames});
        }
    };
    add("shared_helpers", ScriptFrames::All);
    add("signin_detect", ScriptFrames::All);
    add("frame_links", ScriptFrames::All);
    add("native_handle", ScriptFrames::MainOnly);
    add("style_injector", ScriptFrames::MainOnly);
    if (first.enable_find) {
        add("find", ScriptFrames::MainOnly);
    }
    add("toast", ScriptFrames::MainOnly);
    add("fullscreen_polyfill", ScriptFrames::MainOnly);
    add("event", ScriptFrames::MainOnly);
    add("content_style", ScriptFrames::MainOnly);
    add("theme_sync", ScriptFrames::MainOnly);
    // At most one of the two alias scripts is added. A user script that mentions `__VESSA__` gets
    // `global_alias_shim` even on a `local` page, and `local_alias` is then skipped. Either one
    // precedes the user script.
    if (config.user_script && config.user_script->find("__VESSA__") != std::string::npos) {
        add("global_alias_shim", ScriptFrames::MainOnly);
    } else if (first.url_type == "local") {
        add("local_alias", ScriptFrames::MainOnly);
    }
    if (config.user_script) {
        rows.push_back({"user_script", *config.user_script, ScriptFrames::MainOnly});
    }
    return rows;
}

std::string window_title(const WindowConfig& window, const vessa::AppConfig& app_config) {
    // A title that is present but empty is used as it is; the product name steps in only when none
    // is set.
    if (window.title) {
        return *window.title;
    }
    return app_config.product_name;
}

std::pair<double, double> inner_size_for(const WindowConfig& window,
                                         const std::optional<MonitorSize>& monitor) {
    if (monitor && monitor->scale > 0) {
        // Window sizes are in logical pixels, so the device size is divided by the scale first. A
        // 3840x2160 monitor at scale 2 gives 1920x1080; a configured 1200x1100 window then becomes
        // 1200x1040, as 1080 - 40 is less than 1100.
        double width = static_cast<double>(monitor->physical_width) / monitor->scale;
        double height = static_cast<double>(monitor->physical_height) / monitor->scale;
        // A height of 40 or less would leave nothing, or a negative height, after the subtraction;
        // the configured size is then used unchanged.
        if (width > 0 && height > 40) {
            return {std::min(window.width, width), std::min(window.height, height - 40)};
        }
    }
    return {window.width, window.height};
}

std::optional<std::pair<double, double>> minimum_inner_size(const WindowConfig& window) {
    if (window.min_width <= 0 && window.min_height <= 0) {
        return std::nullopt;
    }
    // The builder takes both sides together, so an unset side falls back to the configured size.
    // With `min_width` 400, `min_height` 0 and `height` 780 the minimum is 400x780.
    return std::pair{window.min_width > 0 ? window.min_width : window.width,
                     window.min_height > 0 ? window.min_height : window.height};
}

Result<std::string> ensure_webview_data_dir(const KezoConfig& kezo_config,
                                            const vessa::AppConfig& app_config) {
    // The same folder the window state is kept in.
    Result<std::string> base = vessa::user_config_dir();
    if (!base) {
        return base;
    }
    std::string name =
        kezo_config.use_app_identifier ? app_config.identifier : app_config.product_name;
    // An empty name would make the shared configuration folder itself the data folder.
    if (name.empty()) {
        name = "kezo";
    }
    g_autofree gchar* joined = g_build_filename(base->c_str(), name.c_str(), nullptr);
    std::string dir(joined);
    // A folder that already exists counts as success, so later windows and runs pass here too.
    // Mode 0700 limits newly created folders to the user.
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
        return failure<std::string>("Can't create dir " + dir + ": " + vessa::os_error_text(errno));
    }
    return dir;
}

void configure_webkit_view(WebKitWebView* view, const WebviewHookState& state) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_webrtc(settings, TRUE);
    connect_webview_hooks(view, state);
}

Result<vessa::WindowHandle> build_webview_window(vessa::App& app, const KezoConfig& kezo_config,
                                                 const vessa::AppConfig& app_config,
                                                 WindowRequest request) {
    Result<std::string> data_dir = ensure_webview_data_dir(kezo_config, app_config);
    if (!data_dir) {
        return failure<vessa::WindowHandle>(data_dir.error());
    }
    if (kezo_config.windows.empty()) {
        return failure<vessa::WindowHandle>(
            "kezo.json must define at least one window configuration");
    }
    const WindowConfig& first = kezo_config.windows.front();

    std::string start_address = request.start_address;
    // Other windows keep the address they were asked to open, and so does the main window when no
    // last address can be read.
    if (request.label == kMainWindowLabel && should_restore_last_url(first)) {
        if (std::optional<std::string> last = read_last_url(app)) {
            start_address = *last;
        }
    }

    vessa::WebviewWindowBuilder builder(request.label, start_address);
    // The window is built hidden, so that the title bar can be added before anything appears on
    // screen.
    builder.title(window_title(first, app_config))
        .visible(false)
        .user_agent(kezo_config.user_agent.linux)
        .resizable(first.resizable)
        .maximized(first.maximize);
    auto [width, height] = inner_size_for(first, primary_monitor());
    builder.inner_size(width, height).always_on_top(first.always_on_top).incognito(first.incognito);
    if (std::optional<std::pair<double, double>> minimum = minimum_inner_size(first)) {
        builder.min_inner_size(minimum->first, minimum->second);
    }
    // The window shell handles no dropped files itself: drops stay with the
    // engine and the page.

    NewWindowContext new_window{app_config, vessa::AppHandle(app), clone_kezo_config(kezo_config),
                                first.new_window};
    // The handler owns its context, including a copy of the configuration, because it runs long
    // after the references passed to this function may have ended. Popups are built here as well,
    // so they can open popups in turn.
    builder.on_new_window([new_window = std::move(new_window)](const std::string& url,
                                                               vessa::PopupFeatures features) {
        return on_new_window(new_window, url, std::move(features));
    });

    for (InjectionRow& row :
         joined_scripts(initialization_scripts(kezo_config, &page_runtime::script_named))) {
        builder.initialization_script(std::move(row.source), row.frames);
    }

    // The engine takes no command-line switches, so the browser-argument text
    // has nowhere to go; certificate checks always stay on.
    builder.data_directory(data_dir.value())
        .theme(first.dark_mode ? std::optional(vessa::Theme::Dark) : std::nullopt)
        .decorations(!first.hide_window_decorations);
    if (!kezo_config.proxy_url.empty() && parses_as_absolute_url(kezo_config.proxy_url)) {
        builder.proxy_url(kezo_config.proxy_url);
    }

    // These calls follow the configured size so that a popup's requested size takes its place; a
    // popup that asks for none keeps the configured one.
    if (request.popup_features) {
        vessa::PopupFeatures& features = *request.popup_features;
        if (features.position) {
            builder.position(features.position->first, features.position->second);
        }
        if (features.size) {
            builder.inner_size(features.size->first, features.size->second);
        }
        // WebKit expects the view returned for a new-window request to be related to the view that
        // asked, hence the opener is passed on.
        builder.related_view(features.opener)
            .focused(true)
            .on_document_title_changed(&on_popup_title_changed);
    }

    builder.on_navigation(&allow_navigation);

    Result<vessa::WindowHandle> window = builder.build(app);
    if (!window) {
        return window;
    }

    if (!first.hide_window_decorations) {
        add_wayland_header_bar(window.value());
    }

    if (request.show_at_once) {
        if (Status shown = window->show(); !shown) {
            return failure<vessa::WindowHandle>(shown.error());
        }
    }
    return window;
}

// The lambda captures nothing and works on the application handed to it at call time, so it holds
// no reference to this function's argument.
void attach_webview_hooks(vessa::App& app) {
    app.add_webview_attacher(
        [](vessa::App& app, WebKitWebView* view, WebKitUserContentManager*, const std::string&) {
            configure_webkit_view(view, webview_hook_state(app));
            // Engine-started downloads, with a context of this web view's own.
            install_download_handler(view, DownloadHandlerContext{shell_download_app(app)});
        });
}

}  // namespace kezo
