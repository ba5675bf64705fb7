#include <cstdint>

#include "context/built_in.h"

// Decoded by the build from png/ and placed in read-only data.
extern "C" {
extern const std::uint8_t kezo_window_icon_rgba[], kezo_window_icon_rgba_end[];
extern const std::uint32_t kezo_window_icon_size[2];
extern const std::uint8_t kezo_tray_icon_rgba[], kezo_tray_icon_rgba_end[];
extern const std::uint32_t kezo_tray_icon_size[2];
}

namespace kezo::context {

namespace {

// An image the build did not find has no pixels.
std::optional<vessa::IconImage> icon(const std::uint8_t* begin, const std::uint8_t* end,
                                     const std::uint32_t size[2]) {
    const std::uint64_t expected = std::uint64_t{size[0]} * size[1] * 4;
    if (size[0] == 0 || size[1] == 0 || static_cast<std::uint64_t>(end - begin) != expected) {
        return std::nullopt;
    }
    return vessa::IconImage{{begin, end}, size[0], size[1]};
}

}  // namespace

std::optional<vessa::IconImage> built_in_window_icon() {
    return icon(kezo_window_icon_rgba, kezo_window_icon_rgba_end, kezo_window_icon_size);
}

std::optional<vessa::IconImage> built_in_tray_icon() {
    return icon(kezo_tray_icon_rgba, kezo_tray_icon_rgba_end, kezo_tray_icon_size);
}

}  // namespace kezo::context
