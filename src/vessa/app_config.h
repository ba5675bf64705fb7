#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessa/result.h"

namespace vessa {

struct TrayIconConfig {
    std::string id;
    std::string icon_path;
};

// The window shell's application configuration: what this build is called
// and how its pages are served.
struct AppConfig {
    std::string product_name;
    std::string main_binary_name;
    std::string version;
    std::string identifier;
    std::string frontend_dist;
    // The shell's own page API object is never injected when false.
    bool global_page_api = false;
    std::optional<std::string> content_security_policy;
    std::map<std::string, std::string> headers;
    std::vector<std::string> bundle_icons;
    std::optional<TrayIconConfig> tray_icon;
    // Not read from the text: the program that embeds the shell sets it.
    std::string log_prefix;
};

Result<AppConfig> read_app_config(std::string_view text);

}  // namespace vessa
