#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "vessa/clock.h"

namespace kezo::testing {

// A clock that moves only when the test says so: delayed tasks run, in the
// order they fall due, inside advance(). Main thread only.
class ManualClock final : public vessa::Clock {
  public:
    TimePoint now() const override { return now_; }

    void run_after(std::chrono::milliseconds delay, std::function<void()> task) override {
        pending_.emplace(std::pair{now_ + delay, next_++}, std::move(task));
    }

    void advance(std::chrono::milliseconds by) {
        const TimePoint until = now_ + by;
        while (!pending_.empty() && pending_.begin()->first.first <= until) {
            auto due = pending_.begin();
            now_ = due->first.first;
            std::function<void()> task = std::move(due->second);
            pending_.erase(due);
            task();
        }
        now_ = until;
    }

    std::size_t pending() const { return pending_.size(); }

  private:
    TimePoint now_{};
    std::uint64_t next_ = 0;
    std::map<std::pair<TimePoint, std::uint64_t>, std::function<void()>> pending_;
};

}  // namespace kezo::testing
