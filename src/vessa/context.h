#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "vessa/app_config.h"
#include "vessa/assets.h"
#include "vessa/context_version.h"
#include "vessa/permissions.h"

namespace vessa {

// An uncompressed picture compiled into the program: 4 bytes per pixel (red,
// green, blue, alpha), rows from the top, no padding.
struct IconImage {
    std::span<const std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct PackageMetadata {
    std::string name;
    Version version;
    std::string authors;
    std::string description;
    std::string module_name;
};

// What the build knows about this program, handed to the window shell once at
// start-up and never changed afterwards.
struct Context {
    AppConfig app_config;
    std::shared_ptr<const AssetProvider> assets;
    std::optional<IconImage> default_window_icon;
    std::optional<IconImage> tray_image;
    PackageMetadata package_info;
    // Which commands pages may call. Shared with every page bridge, which
    // reads it at each call; a capability granted at run time is added here.
    std::shared_ptr<PermissionTables> permission_tables;
};

}  // namespace vessa
