#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vessa {

// Where the shell's delays and times come from. The application owns one;
// the default follows real time on the main loop, and tests hand in one they
// advance themselves.
class Clock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Runs `task` once on the main thread after `delay`; the task owns what
    // it captures, so it should reach windows only through weak handles.
    virtual void run_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// Real time: the steady clock and main-loop timeouts.
std::shared_ptr<Clock> main_loop_clock();

}  // namespace vessa
