#pragma once

// The rules of the small page commands that need no window: what they compute
// from their arguments before they ask the window shell for anything.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kezo {

inline constexpr std::int64_t MAX_BADGE_COUNT = 99999;

// increment_dock_badge: one more, kept within 1..99999.
std::int64_t next_badge_count(std::int64_t current);

// set_dock_badge: the count when it is within 1..99999, else none (no badge).
std::optional<std::int64_t> shown_badge_count(std::optional<std::int64_t> count);

// set_dock_badge_label: the label trimmed of Unicode white space; none when
// absent or blank; refused above 16 characters (scalar values, not bytes).
Result<std::optional<std::string>> badge_label(const std::optional<std::string>& label);

// The number a badge label shows: an optional sign and ASCII digits, in the
// signed 64-bit range; anything else shows no number.
std::optional<std::int64_t> badge_number(const std::optional<std::string>& label);

// set_zoom: percent / 100, kept within 0.3..2.0.
double zoom_factor(double percent);

enum class NavigateAction { Reload, Back, Forward };
Result<NavigateAction> navigate_action(std::string_view action);

// update_theme_mode: dark only for exactly "dark".
bool is_dark_mode(std::string_view mode);

// quit_app: size, position, maximized, visible and decorations; fullscreen too
// when the first window starts fullscreen.
int quit_save_flags(bool start_fullscreen);

}  // namespace kezo
