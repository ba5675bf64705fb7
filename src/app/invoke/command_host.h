#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/invoke/badge_count.h"
#include "app/notification/notification_params.h"
#include "util/result.h"
#include "vessa/invocation.h"

namespace kezo {

// What the page commands ask of the running application and its windows.
// Every operation runs on the main thread; windows are named by label.
class CommandHost {
  public:
    virtual ~CommandHost() = default;

    // download_file owns its call from here on and answers it itself.
    virtual void start_download(vessa::Invocation call) = 0;

    // Shows a desktop notification; `done` gets the service's answer.
    virtual void show_notification(const NotificationParams& params,
                                   std::function<void(Status)> done) = 0;

    // The application's badge count.
    virtual BadgeCount& badge_count() = 0;

    virtual bool has_window(std::string_view label) = 0;
    // Shows the number on the window's launcher badge; none removes it.
    virtual Status set_badge_count(std::string_view label, std::optional<std::int64_t> count) = 0;
    // Every window, popups included; a failure for one window is skipped.
    virtual void set_theme_of_all_windows(bool dark) = 0;
    virtual Status set_zoom(std::string_view label, double factor) = 0;
    virtual Status reload(std::string_view label) = 0;
    // Moves the window's history one step; reports its own failures.
    virtual void step_history(std::string_view label, bool back) = 0;

    // Whether the first window configuration starts fullscreen.
    virtual bool start_fullscreen() = 0;
    virtual void save_window_state(int flags) = 0;
    virtual void exit(int code) = 0;

    // reveal_download owns its call from here on (the last finished download
    // shown in the file manager) and answers it itself.
    virtual void reveal_download(vessa::Invocation call) = 0;
};

}  // namespace kezo
