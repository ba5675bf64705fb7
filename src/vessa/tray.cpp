#include "vessa/tray.h"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>

#include <glib/gstdio.h>

#include "vessa/log.h"
#include "vessa/tray_library.h"

namespace vessa {

namespace {

constexpr int kCategoryApplicationStatus = 0;
constexpr int kStatusActive = 1;

// Freed with its menu item, which goes with the tray the application keeps;
// it reaches the application weakly all the same, so an activation that
// comes while the App is going does nothing.
struct ItemAction {
    AppHandle app;
    std::string id;
    std::shared_ptr<TrayMenuHandler> handler;
};

void on_item_activate(GtkMenuItem*, gpointer data) noexcept {
    auto* action = static_cast<ItemAction*>(data);
    App* app = action->app.get();
    if (app == nullptr) {
        return;
    }
    try {
        (*action->handler)(*app, action->id);
    } catch (const std::exception& error) {
        log_line("A tray menu action failed: %s", error.what());
    } catch (...) {
        log_line("A tray menu action failed");
    }
}

void free_item_action(gpointer data, GClosure*) noexcept {
    delete static_cast<ItemAction*>(data);
}

// The indicator names its icon by file, so the picture is written where
// only this user reads; one file per process, as instances may differ.
Result<std::string> write_icon_file(const AppConfig& config, GdkPixbuf* icon) {
    g_autofree char* dir =
        g_build_filename(g_get_user_runtime_dir(), config.identifier.c_str(), nullptr);
    if (g_mkdir_with_parents(dir, 0700) != 0) {
        return failure<std::string>(std::string(dir) + ": " + g_strerror(errno));
    }
    g_autofree char* name = g_strdup_printf("tray-icon-%d.png", static_cast<int>(getpid()));
    g_autofree char* path = g_build_filename(dir, name, nullptr);
    g_autofree gchar* png = nullptr;
    gsize size = 0;
    g_autoptr(GError) error = nullptr;
    if (!gdk_pixbuf_save_to_buffer(icon, &png, &size, "png", &error, nullptr) ||
        !g_file_set_contents(path, png, static_cast<gssize>(size), &error)) {
        return failure<std::string>(error->message);
    }
    return std::string(path);
}

// What the application keeps: the indicator, its menu and its icon file.
class Tray {
  public:
    Tray(void* indicator, GObjectPtr<GtkWidget> menu, std::string icon_path)
        : indicator_(indicator), menu_(std::move(menu)), icon_path_(std::move(icon_path)) {}
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;
    ~Tray() {
        // Dropping the indicator takes the item off the bus.
        g_object_unref(indicator_);
        gtk_widget_destroy(menu_.get());
        if (!icon_path_.empty()) {
            g_unlink(icon_path_.c_str());
        }
    }

  private:
    void* indicator_;
    GObjectPtr<GtkWidget> menu_;
    std::string icon_path_;
};

GObjectPtr<GtkWidget> build_menu(App& app, const TrayOptions& options) {
    GtkWidget* menu = gtk_menu_new();
    // One reference of our own, whether the menu came floating or not.
    auto owned = GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(menu)));
    auto handler = std::make_shared<TrayMenuHandler>(options.on_menu_event);
    for (const TrayMenuItem& item : options.menu) {
        GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
        if (*handler) {
            g_signal_connect_data(widget, "activate", G_CALLBACK(&on_item_activate),
                                  new ItemAction{AppHandle(app), item.id, handler},
                                  &free_item_action, GConnectFlags{});
        }
        gtk_widget_show(widget);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
    return owned;
}

}  // namespace

Status build_tray(App& app, TrayOptions options) {
    Result<const TrayLibrary*> library = load_tray_library();
    if (!library) {
        return failure(library.error());
    }
    const TrayLibrary& indicator_api = *library.value();

    std::string icon_path;
    if (options.icon) {
        Result<std::string> written = write_icon_file(app.config(), options.icon.get());
        if (written) {
            icon_path = std::move(written).value();
        } else {
            log_line("The tray icon could not be written; the tray has none: %s",
                     written.error().c_str());
        }
    }

    void* indicator = indicator_api.indicator_new(options.id.c_str(), icon_path.c_str(),
                                                  kCategoryApplicationStatus);
    if (indicator == nullptr) {
        return failure("the tray icon could not be created");
    }
    GObjectPtr<GtkWidget> menu = build_menu(app, options);
    if (!icon_path.empty()) {
        indicator_api.set_icon_full(indicator, icon_path.c_str(),
                                    app.config().product_name.c_str());
    }
    indicator_api.set_menu(indicator, GTK_MENU(menu.get()));
    indicator_api.set_status(indicator, kStatusActive);

    app.add_tray(options.id, std::make_shared<Tray>(indicator, std::move(menu), icon_path));
    if (!icon_path.empty()) {
        // The process ends inside the event loop, past every destructor.
        app.add_exit_listener([icon_path](App&) { g_unlink(icon_path.c_str()); });
    }
    return success();
}

}  // namespace vessa
