#pragma once

#include <array>
#include <atomic>
#include <cstdint>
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

// Process-wide: 0, or the count the badge shows.
extern std::atomic<std::int64_t> badge_count;

// Runs a page command; false when the name is none of the 13 (the call is then
// left to the window shell, untouched). download_file and update_theme_mode
// continue as tasks and answer later; every other command answers before it
// returns.
bool invoke_handler(vessa::Invocation& call, CommandHost& host);

}  // namespace kezo
