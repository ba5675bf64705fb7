#pragma once

#include <chrono>
#include <functional>

#include <glib.h>

namespace vessa {

// Runs `task` once on the main loop after `delay`; the task owns what it
// captures, so it should reach windows only through weak handles.
guint run_after(std::chrono::milliseconds delay, std::function<void()> task);

// Runs `task` on the main loop as soon as it is idle; safe from any thread.
void run_on_main(std::function<void()> task);

}  // namespace vessa
