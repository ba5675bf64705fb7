#pragma once

// The desktop services the window shell's plug-ins talk to on the session bus:
// notifications and the launcher badge. Calls are asynchronous; `done` runs on
// the main thread with the service's answer.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gio/gio.h>

#include "vessa/result.h"

namespace vessa {

using ServiceDone = std::function<void(Status)>;

struct DesktopNotification {
    std::string app_name;
    std::string title;
    std::string body;
    std::string icon;
};

// org.freedesktop.Notifications Notify. The body is always shown as plain
// text: where the service reads markup, it is escaped.
void show_desktop_notification(GDBusConnection* bus, const DesktopNotification& notification,
                               ServiceDone done);

// The launcher entry's count for the desktop file `desktop_id`
// ("ombel-hollen.desktop"); none hides it.
Status set_launcher_badge(GDBusConnection* bus, const std::string& desktop_id,
                          std::optional<std::int64_t> count);

}  // namespace vessa
