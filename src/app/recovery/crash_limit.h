#pragma once

#include <chrono>
#include <vector>

namespace kezo {

// The steady clock's time line, which the application's clock also keeps.
using CrashClock = std::chrono::steady_clock;

// True while a crash at `crash` still counts against the reload limit at `now`.
bool is_recent_crash(CrashClock::time_point crash, CrashClock::time_point now);

// Bounds crash reloads to two per minute, so a page that kills the web
// process every time cannot loop. One per application, counting the crashes
// of all its web views together; main thread only.
class CrashLimit {
  public:
    static constexpr std::size_t kMaxReloads = 2;

    // Records `now` and gives true when another reload is allowed.
    bool should_reload(CrashClock::time_point now);
    const std::vector<CrashClock::time_point>& crash_times() const { return crash_times_; }

  private:
    std::vector<CrashClock::time_point> crash_times_;
};

// Asks `limit` at `now`, from the application's clock.
bool should_reload_after_crash(CrashLimit& limit, CrashClock::time_point now);

}  // namespace kezo
