#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/environment.h"

namespace kezo {

bool is_non_blank(const std::optional<std::string>& value);
bool is_off_value(std::string_view value);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);
bool is_niri_session(const std::optional<std::string>& niri_socket,
                     const std::vector<std::optional<std::string>>& desktop_names);

struct WebKitVersion {
    unsigned major = 0;
    unsigned minor = 0;
};

// The display backend choice: Wayland when only a Wayland display is there.
void apply_display_backend(Environment& env);

// The WebKit rendering workarounds steered by KEZO_LINUX_WEBKIT_SAFE_MODE, the
// desktop session and the WebKit version. Never overwrites a variable that is set.
void apply_webkit_workarounds(Environment& env, WebKitVersion webkit);

// Both, in order, as the first thing the program does.
void apply_environment_workarounds(Environment& env, WebKitVersion webkit);

}  // namespace kezo
