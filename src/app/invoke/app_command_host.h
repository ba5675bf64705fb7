#pragma once

#include <memory>

#include "app/invoke/command_host.h"
#include "vessa/application.h"
#include "vessa/invocation.h"

namespace kezo {

// The page commands' view of the running application: its windows by label,
// its managed state, the desktop services on the application's session bus
// and the download room.
class AppCommandHost final : public CommandHost {
  public:
    // The application outlives the host: the host lives in its handler.
    AppCommandHost(vessa::App& app, std::shared_ptr<BadgeCount> badge)
        : app_(app), badge_(std::move(badge)) {}

    void start_download(vessa::Invocation call) override;
    void show_notification(const NotificationParams& params,
                           std::function<void(Status)> done) override;
    BadgeCount& badge_count() override { return *badge_; }
    bool has_window(std::string_view label) override;
    Status set_badge_count(std::string_view label, std::optional<std::int64_t> count) override;
    void set_theme_of_all_windows(bool dark) override;
    Status set_zoom(std::string_view label, double factor) override;
    Status reload(std::string_view label) override;
    void step_history(std::string_view label, bool back) override;
    bool start_fullscreen() override;
    void save_window_state(int flags) override;
    void exit(int code) override;
    void reveal_download(vessa::Invocation call) override;

  private:
    Result<vessa::WindowHandle> window(std::string_view label) const;

    vessa::App& app_;
    std::shared_ptr<BadgeCount> badge_;
};

// The dispatcher `invoke_handler` over a host of its own for `app`; what the
// run function installs on the application builder. The application's
// BadgeCount is managed here when it has none yet.
vessa::CommandHandler app_invoke_handler(vessa::App& app);

}  // namespace kezo
