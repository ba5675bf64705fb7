/*
 * Implements the clock on steady time, which wall-clock changes don't move.
 */
#include "vessa/clock.h"

#include "vessa/timers.h"

namespace vessa {

namespace {

class MainLoopClock final : public Clock {
  public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void run_after(std::chrono::milliseconds delay, std::function<void()> task) override {
        // Unqualified, the name would find this member and recurse.
        vessa::run_after(delay, std::move(task));
    }
};

}  // namespace

std::shared_ptr<Clock> main_loop_clock() {
    return std::make_shared<MainLoopClock>();
}

}  // namespace vessa
