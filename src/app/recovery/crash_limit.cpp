/*
 * Decides whether a crashed page may be reloaded by counting the reloads granted within the last
 * minute.
 */
#include "app/recovery/crash_limit.h"

#include <algorithm>

namespace kezo {

namespace {
constexpr std::chrono::seconds kCrashWindow{60};
}

bool is_recent_crash(CrashClock::time_point crash, CrashClock::time_point now) {
    return now - crash < kCrashWindow;
}

// After crashes at 0 s and 10 s, one at 20 s is refused and not recorded. At 60 s the first has
// expired, so a reload is granted again.
bool CrashLimit::should_reload(CrashClock::time_point now) {
    std::erase_if(crash_times_,
                  [now](CrashClock::time_point crash) { return !is_recent_crash(crash, now); });
    if (crash_times_.size() >= kMaxReloads) {
        return false;
    }
    crash_times_.push_back(now);
    return true;
}

bool should_reload_after_crash(CrashLimit& limit, CrashClock::time_point now) {
    return limit.should_reload(now);
}

}  // namespace kezo
