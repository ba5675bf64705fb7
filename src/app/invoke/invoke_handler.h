#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "app/invoke/command_host.h"
#include "vessa/invocation.h"

namespace kezo {

// The 13 page commands, in the order the dispatcher tests their names.
inline constexpr std::array<std::string_view, 13> PAGE_COMMANDS = {
    "download_file",  "send_notification",    "close_notification",  "increment_dock_badge",
    "set_dock_badge", "set_dock_badge_label", "clear_dock_badge",    "update_theme_mode",
    "set_zoom",       "webview_navigate",     "set_title_bar_color", "quit_app",
    "reveal_download"};

// Runs a page command; false when the name is none of the 13 (the call is then
// left to the window shell, untouched). download_file and update_theme_mode
// continue as tasks and answer later; every other command answers before it
// returns. A command that continues later holds the host only weakly.
bool invoke_handler(vessa::Invocation& call, const std::shared_ptr<CommandHost>& host);

}  // namespace kezo
