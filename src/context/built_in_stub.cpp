/*
 * Supplies an empty asset table and no icons; linking it beside `built_in_icons.cpp` would define
 * both icon functions twice.
 */
#include "context/built_in.h"

namespace kezo::context {

vessa::AssetTable built_in_assets() {
    return {};
}
std::optional<vessa::IconImage> built_in_window_icon() {
    return std::nullopt;
}
std::optional<vessa::IconImage> built_in_tray_icon() {
    return std::nullopt;
}

}  // namespace kezo::context
