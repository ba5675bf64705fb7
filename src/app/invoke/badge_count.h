#pragma once

#include <atomic>
#include <cstdint>

namespace kezo {

// 0, or the count the launcher badge shows. One per application, read only
// by increment_dock_badge.
struct BadgeCount {
    std::atomic<std::int64_t> value{0};
};

}  // namespace kezo
