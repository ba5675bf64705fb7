#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "vessa/application.h"
#include "vessa/gobject_ptr.h"
#include "vessa/result.h"

namespace vessa {

struct TrayMenuItem {
    std::string id;
    std::string label;
};

enum class TrayIconEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Up, Down };

struct TrayIconEvent {
    TrayIconEventKind kind = TrayIconEventKind::Click;
    MouseButton button = MouseButton::Left;
    MouseButtonState button_state = MouseButtonState::Up;
};

// Called on the main thread with the identifier of the chosen menu item.
using TrayMenuHandler = std::function<void(App&, const std::string& item_id)>;
using TrayIconHandler = std::function<void(App&, const TrayIconEvent&)>;

struct TrayOptions {
    // The application keeps the tray under this identifier.
    std::string id;
    // Plain items, enabled and without accelerators, in this order.
    std::vector<TrayMenuItem> menu;
    // None builds a tray without an icon.
    GObjectPtr<GdkPixbuf> icon;
    TrayMenuHandler on_menu_event;
    // The indicator protocol tells the application of no clicks on the icon
    // itself, so this backend never calls it.
    TrayIconHandler on_icon_event;
};

// Builds a status-notifier item with its menu through the indicator library
// (load_tray_library) and keeps it in the application until it is removed.
Status build_tray(App& app, TrayOptions options);

}  // namespace vessa
