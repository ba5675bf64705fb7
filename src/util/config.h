#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/json_tree.h"
#include "util/result.h"

namespace kezo {

// One value per operating system; only `linux` is used here.
template <typename T>
struct PlatformSpecific {
    T macos{};
    T linux{};
    T windows{};
};

struct WindowConfig {
    std::string url;
    bool hide_title_bar = false;
    bool transparent_title_bar = false;
    bool hide_window_decorations = false;
    bool fullscreen = false;
    bool maximize = false;
    double width = 0;
    double height = 0;
    bool resizable = false;
    std::string url_type;
    bool always_on_top = false;
    bool dark_mode = false;
    bool disabled_web_shortcuts = false;
    std::string activation_shortcut;
    bool hide_on_close = false;
    bool incognito = false;
    bool restore_last_url = true;
    bool password_autosave = false;
    std::optional<std::string> title;
    bool enable_wasm = false;
    bool new_window = false;
    bool start_to_tray = false;
    bool force_internal_navigation = false;
    std::string internal_url_regex;
    bool enable_find = false;
    bool navigation_buttons = false;
    bool site_styles = true;
    std::uint32_t zoom = 100;
    double min_width = 0;
    double min_height = 0;
    bool ignore_certificate_errors = false;
};

struct KezoConfig {
    std::vector<WindowConfig> windows;
    PlatformSpecific<std::string> user_agent;
    PlatformSpecific<bool> system_tray;
    std::string system_tray_path;
    std::string proxy_url;
    std::string download_dir;
    bool basic_auth = false;
    bool multi_instance = false;
    bool multi_window = false;
    bool launch_at_login = false;
    std::vector<std::string> content_blocking;
    // Not read from the text; always these values in this program.
    std::optional<std::string> user_script;
    bool use_app_identifier = false;
};

// Each reader fails with the message and the place in the text where it stopped.
Result<KezoConfig> read_kezo_config(std::string_view text, ReaderError* error = nullptr);
Result<KezoConfig> read_kezo_config(const nlohmann::json& value, ReaderError* error = nullptr);
Result<WindowConfig> read_window_config(const nlohmann::json& value, ReaderError* error = nullptr);
Result<PlatformSpecific<std::string>> read_platform_specific_string(const nlohmann::json& value,
                                                                    ReaderError* error = nullptr);
Result<PlatformSpecific<bool>> read_platform_specific_bool(const nlohmann::json& value,
                                                           ReaderError* error = nullptr);

// All 31 keys in ascending byte order; floats keep a fraction part, `title` may be null.
nlohmann::json serialize_window_config(const WindowConfig& config);

KezoConfig clone_kezo_config(const KezoConfig& config);

}  // namespace kezo
