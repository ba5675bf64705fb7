#pragma once

#include <optional>

#include "vessa/asset_table.h"
#include "vessa/context.h"

namespace kezo::context {

// What the build compiled into the program (generated at build time).
vessa::AssetTable built_in_assets();
std::optional<vessa::IconImage> built_in_window_icon();
std::optional<vessa::IconImage> built_in_tray_icon();

}  // namespace kezo::context
