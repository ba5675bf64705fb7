/*
 * Builds the tray icon with its menu and carries out what the user picks there.
 * drop_tray_without_library runs first, before the settings are copied into contexts, and may
 * switch the tray off; set_up_tray later builds it during setup. Menu and icon events then act on
 * the windows, and those that show, hide or toggle them first set the shared main_window_shown
 * flag.
 */
#include "startup/tray.h"

#include <cstdio>

#include "app/invoke/small_commands.h"
#include "app/window/life_cycle.h"
#include "vessa/log.h"
#include "vessa/tray_library.h"
#include "vessa/window_state.h"

namespace kezo {

namespace {

// English is the result for its own case and for any value without a case, as both end up after
// the switch.
std::string_view label_in(const TrayLabel& label, UiLanguage language) {
    switch (language) {
        case UiLanguage::SimplifiedChinese:
            return label.simplified_chinese;
        case UiLanguage::TraditionalChinese:
            return label.traditional_chinese;
        case UiLanguage::English:
            break;
    }
    return label.english;
}

// Wraps the pixels without copying them, so they must outlive the pixbuf, which keeps its own
// reference to the bytes object. The format is 8-bit RGBA with no row padding: an icon 32 pixels
// wide has rows of 32 * 4 = 128 bytes.
vessa::GObjectPtr<GdkPixbuf> pixbuf_of(const vessa::IconImage& image) {
    // The pixels are compiled in and live as long as the process.
    g_autoptr(GBytes) bytes = g_bytes_new_static(image.rgba.data(), image.rgba.size());
    return vessa::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width * 4)));
}

}  // namespace

std::vector<vessa::TrayMenuItem> tray_menu_items(bool multi_window, UiLanguage language) {
    std::vector<vessa::TrayMenuItem> items;
    for (const TrayLabel& label : TRAY_LABELS) {
        if (label.id == "tray_new_window" && !multi_window) {
            continue;
        }
        items.push_back({std::string(label.id), std::string(label_in(label, language))});
    }
    return items;
}

// The ids are those of TRAY_LABELS and must be changed together with them; an id not listed here
// is ignored.
void on_tray_menu_event(const TrayContext& context, vessa::App& app, const std::string& item_id) {
    if (item_id == "tray_new_window") {
        open_new_window(app);
    } else if (item_id == "hide_app") {
        // Set when hiding too, as in on_window_event, because the reveal code works from this same
        // flag.
        context.main_window_shown->store(true);
        hide_all_windows(app);
    } else if (item_id == "show_app") {
        context.main_window_shown->store(true);
        show_all_windows(app, context.start_fullscreen);
    } else if (item_id == "quit") {
        // As quit_app: a failed save does not stop the quit.
        (void)vessa::save_window_state(
            app, static_cast<std::uint32_t>(quit_save_flags(context.start_fullscreen)));
        app.exit(0);
    }
}

// Press and release can arrive as separate events. Accepting just the release makes one click
// toggle once instead of twice.
bool tray_icon_event_toggles(const vessa::TrayIconEvent& event) {
    return event.kind == vessa::TrayIconEventKind::Click &&
           event.button == vessa::MouseButton::Left &&
           event.button_state == vessa::MouseButtonState::Up;
}

void on_tray_icon_event(const TrayContext& context, vessa::App& app,
                        const vessa::TrayIconEvent& event) {
    if (!tray_icon_event_toggles(event)) {
        return;
    }
    context.main_window_shown->store(true);
    toggle_windows(app, context.start_fullscreen);
}

vessa::GObjectPtr<GdkPixbuf> choose_tray_icon(const std::string& system_tray_path,
                                              const std::optional<vessa::IconImage>& window_icon) {
    if (!system_tray_path.empty()) {
        // The null error argument discards the reason for a failure; a null pixbuf is enough to
        // move on to the window icon.
        auto image = vessa::GObjectPtr<GdkPixbuf>::adopt(
            gdk_pixbuf_new_from_file(system_tray_path.c_str(), nullptr));
        if (image) {
            return image;
        }
    }
    if (window_icon) {
        return pixbuf_of(*window_icon);
    }
    vessa::log_line("No tray icon available; tray will build without an icon.");
    return {};
}

// Loads the library early to learn whether a tray is possible. With tray_enabled and start_hidden
// both true and no library, both end up false and the main window appears normally.
void drop_tray_without_library(StartupValues& values) {
    if (!values.tray_enabled) {
        return;
    }
    Result<const vessa::TrayLibrary*> library = vessa::load_tray_library();
    if (library) {
        return;
    }
    std::fprintf(stderr,
                 "[Kezo] The tray needs libayatana-appindicator3 or libappindicator3, and none "
                 "could be loaded (%s); starting without a tray.\n",
                 library.error().c_str());
    values.tray_enabled = false;
    // No window hides into a tray that is not there.
    values.start_hidden = false;
}

Status set_up_tray(vessa::App& app, const SetupContext& context) {
    // Any tray the shell already holds is removed here as well, so a disabled tray leaves no icon
    // behind.
    if (!context.tray_enabled) {
        app.remove_tray(kTrayId);
        return success();
    }
    vessa::TrayOptions tray;
    tray.id = kTrayId;
    tray.menu = tray_menu_items(context.multi_window, detect_ui_language());
    // The callbacks capture this small copy by value, because they run long after setup_app's
    // context has been destroyed.
    TrayContext handlers{context.main_window_shown, context.start_fullscreen};
    tray.on_menu_event = [handlers](vessa::App& app, const std::string& item_id) {
        on_tray_menu_event(handlers, app, item_id);
    };
    tray.on_icon_event = [handlers](vessa::App& app, const vessa::TrayIconEvent& event) {
        on_tray_icon_event(handlers, app, event);
    };
    // The new tray uses the same id, so the old one is taken away first.
    app.remove_tray(kTrayId);
    tray.icon =
        choose_tray_icon(context.kezo_config.system_tray_path, app.context().default_window_icon);
    return vessa::build_tray(app, std::move(tray));
}

}  // namespace kezo
