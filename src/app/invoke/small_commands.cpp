/*
 * Holds the argument rules of the badge, zoom, navigation, theme and quit commands as functions
 * without shared state. For a text badge, badge_label trims and limits the label, then
 * badge_number extracts the number to show. Numeric badges pass through next_badge_count or
 * shown_badge_count first. GLib steps through the text by UTF-8 character, so labels must be valid
 * UTF-8.
 */
#include "app/invoke/small_commands.h"

#include <algorithm>
#include <limits>

#include <glib.h>

namespace kezo {

namespace {

// Unicode White_Space.
bool is_white_space(gunichar c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string trim_white_space(const std::string& text) {
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    while (begin < end && is_white_space(g_utf8_get_char(begin))) {
        begin = g_utf8_next_char(begin);
    }
    while (end > begin) {
        // Steps back a whole character, since white space such as U+3000 takes several bytes.
        const char* last = g_utf8_find_prev_char(begin, end);
        if (last == nullptr || !is_white_space(g_utf8_get_char(last))) {
            break;
        }
        end = last;
    }
    return std::string(begin, end);
}

}  // namespace

std::int64_t next_badge_count(std::int64_t current) {
    // Adding one to the largest value would overflow, so it is kept and then clamped. 0 gives 1,
    // -5 gives 1, and 99999 stays 99999.
    std::int64_t next = current == std::numeric_limits<std::int64_t>::max() ? current : current + 1;
    return std::clamp<std::int64_t>(next, 1, MAX_BADGE_COUNT);
}

std::optional<std::int64_t> shown_badge_count(std::optional<std::int64_t> count) {
    if (count && *count >= 1 && *count <= MAX_BADGE_COUNT) {
        return count;
    }
    return std::nullopt;
}

Result<std::optional<std::string>> badge_label(const std::optional<std::string>& label) {
    using Out = std::optional<std::string>;
    if (!label) {
        return Out();
    }
    std::string trimmed = trim_white_space(*label);
    if (trimmed.empty()) {
        return Out();
    }
    // Counted after trimming, so outer spaces don't use up the limit. Sixteen four-byte characters
    // pass although they take 64 bytes.
    if (g_utf8_strlen(trimmed.c_str(), static_cast<gssize>(trimmed.size())) > 16) {
        return failure<Out>("Badge label must be 16 characters or fewer");
    }
    return Out(std::move(trimmed));
}

std::optional<std::int64_t> badge_number(const std::optional<std::string>& label) {
    if (!label || label->empty()) {
        return std::nullopt;
    }
    std::string_view text = *label;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // A sign alone is not a number.
    if (text.empty()) {
        return std::nullopt;
    }
    // Accumulate as a negative number so the lowest value fits.
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        int digit = c - '0';
        // Tests whether the next step would pass the minimum, before taking it. With
        // -922337203685477580 so far, digit 8 lands exactly on the minimum and is accepted; digit
        // 9 is refused.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" shows no number while
        // the same digits after "-" do.
        if (value == std::numeric_limits<std::int64_t>::min()) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

double zoom_factor(double percent) {
    // 150 gives 1.5; 10 is raised to 0.3 and 500 lowered to 2.0.
    return std::clamp(percent / 100.0, 0.3, 2.0);
}

Result<NavigateAction> navigate_action(std::string_view action) {
    if (action == "reload") {
        return NavigateAction::Reload;
    }
    if (action == "back") {
        return NavigateAction::Back;
    }
    if (action == "forward") {
        return NavigateAction::Forward;
    }
    return failure<NavigateAction>("Unknown webview_navigate action '" + std::string(action) +
                                   "' (expected reload|back|forward)");
}

bool is_dark_mode(std::string_view mode) {
    return mode == "dark";
}

int quit_save_flags(bool start_fullscreen) {
    // 63 is 31 with one more bit, 32, set.
    return start_fullscreen ? 63 : 31;
}

}  // namespace kezo
