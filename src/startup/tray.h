#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "app/window/main_window_shown.h"
#include "startup/startup_values.h"
#include "util/result.h"
#include "util/ui_language.h"
#include "vessa/application.h"
#include "vessa/context.h"
#include "vessa/gobject_ptr.h"
#include "vessa/tray.h"

namespace kezo {

inline constexpr char kTrayId[] = "kezo-tray";

struct TrayLabel {
    std::string_view id;
    std::string_view english;
    std::string_view simplified_chinese;
    std::string_view traditional_chinese;
};

// The tray menu's items in menu order, with their labels by UI language.
inline constexpr std::array<TrayLabel, 4> TRAY_LABELS = {{
    {"tray_new_window", "New Window", "新建窗口", "新增視窗"},
    {"hide_app", "Hide", "隐藏", "隱藏"},
    {"show_app", "Show", "显示", "顯示"},
    {"quit", "Quit", "退出", "結束"},
}};

// The menu: all four items with `multi_window`, else without "tray_new_window".
std::vector<vessa::TrayMenuItem> tray_menu_items(bool multi_window, UiLanguage language);

struct TrayContext {
    MainWindowShown main_window_shown;
    bool start_fullscreen = false;
};

void on_tray_menu_event(const TrayContext& context, vessa::App& app, const std::string& item_id);
void on_tray_icon_event(const TrayContext& context, vessa::App& app,
                        const vessa::TrayIconEvent& event);
// Only the release of a left-button click acts on the icon.
bool tray_icon_event_toggles(const vessa::TrayIconEvent& event);

// The image of `system_tray_path`; when it is empty or unreadable, the
// window icon; when there is none either, none (with a message).
vessa::GObjectPtr<GdkPixbuf> choose_tray_icon(const std::string& system_tray_path,
                                              const std::optional<vessa::IconImage>& window_icon);

// A tray that is on but whose library is missing would stop the program at
// setup: it is turned off instead (with a message), windows shown as usual.
void drop_tray_without_library(StartupValues& values);

// Removes the tray the shell may hold and, when the tray is on, builds it
// with its menu; an error ends setup.
Status set_up_tray(vessa::App& app, const SetupContext& context);

}  // namespace kezo
