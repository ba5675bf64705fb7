#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace kezo {

// Set once the main window was revealed or the user took control of its
// visibility; never cleared.
using MainWindowShown = std::shared_ptr<std::atomic<bool>>;

MainWindowShown make_main_window_shown();

// Starts `reveal` (which must not block) only for the first caller, however
// many race; returns whether this call started it.
bool reveal_main_window_once(const MainWindowShown& main_window_shown,
                             const std::function<void()>& reveal);

}  // namespace kezo
