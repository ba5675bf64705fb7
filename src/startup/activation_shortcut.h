#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "app/window/main_window_shown.h"
#include "vessa/application.h"
#include "vessa/clock.h"
#include "vessa/global_shortcut.h"
#include "vessa/shortcut.h"

namespace kezo {

// Events closer together than this after the last one that acted are ignored.
inline constexpr std::chrono::milliseconds kShortcutDebounce{300};

struct LastShortcutTrigger {
    std::mutex mutex;
    vessa::Clock::TimePoint instant;
};

struct ShortcutContext {
    std::shared_ptr<LastShortcutTrigger> last_shortcut_trigger;
    MainWindowShown main_window_shown;
    vessa::Shortcut shortcut;
    bool start_fullscreen = false;
};

// The debounce: true, and `last` moved to `now`, when at least 300 ms have
// passed since `last`; a clock that went back counts as no time passed.
bool shortcut_trigger_passes(vessa::Clock::TimePoint& last, vessa::Clock::TimePoint now);

// Press or release alike: toggles the windows when the registered shortcut
// fired and the debounce lets it.
void on_activation_shortcut(const ShortcutContext& context, vessa::App& app,
                            const vessa::Shortcut& shortcut, const vessa::ShortcutEvent& event);

// Parses `text` and registers it with the global-shortcut plug-in; every
// failure is a message and the program goes on without the shortcut.
void register_activation_shortcut(vessa::App& app, const std::string& text,
                                  const MainWindowShown& main_window_shown, bool start_fullscreen);

}  // namespace kezo
