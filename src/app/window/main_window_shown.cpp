/*
 * One atomic exchange settles the race: the caller that gets `false` back runs `reveal`, and the
 * flag is already set while it runs.
 */
#include "app/window/main_window_shown.h"

namespace kezo {

MainWindowShown make_main_window_shown() {
    return std::make_shared<std::atomic<bool>>(false);
}

bool reveal_main_window_once(const MainWindowShown& main_window_shown,
                             const std::function<void()>& reveal) {
    if (main_window_shown->exchange(true)) {
        return false;
    }
    reveal();
    return true;
}

}  // namespace kezo
