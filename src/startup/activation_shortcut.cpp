/*
 * Toggles the application's windows from a global shortcut. register_activation_shortcut parses
 * the text, installs a handler and then binds the key; empty text does nothing. Each event goes
 * through on_activation_shortcut, which shares one time stamp and its mutex with the other events
 * through ShortcutContext.
 */
#include "startup/activation_shortcut.h"

#include "app/window/life_cycle.h"
#include "vessa/log.h"

namespace kezo {

// With last at 1000 ms, an event at 1299 is refused and one at 1300 passes. A refused event leaves
// last alone, so a steady stream of events cannot hold the shortcut off for good.
bool shortcut_trigger_passes(vessa::Clock::TimePoint& last, vessa::Clock::TimePoint now) {
    if (now < last || now - last < kShortcutDebounce) {
        return false;
    }
    last = now;
    return true;
}

void on_activation_shortcut(const ShortcutContext& context, vessa::App& app,
                            const vessa::Shortcut& shortcut, const vessa::ShortcutEvent&) {
    // Held through the toggle request, so two events never both pass.
    std::lock_guard<std::mutex> lock(context.last_shortcut_trigger->mutex);
    if (!shortcut_trigger_passes(context.last_shortcut_trigger->instant, app.clock()->now())) {
        return;
    }
    if (shortcut != context.shortcut) {
        return;
    }
    context.main_window_shown->store(true);
    toggle_windows(app, context.start_fullscreen);
}

void register_activation_shortcut(vessa::App& app, const std::string& text,
                                  const MainWindowShown& main_window_shown, bool start_fullscreen) {
    if (text.empty()) {
        return;
    }
    Result<vessa::Shortcut> shortcut = vessa::parse_shortcut(text);
    if (!shortcut) {
        vessa::log_line("Invalid activation shortcut '%s': %s", text.c_str(),
                        shortcut.error().c_str());
        return;
    }
    auto trigger = std::make_shared<LastShortcutTrigger>();
    // Starting from the current time means that events in the first 300 ms after this point are
    // ignored.
    trigger->instant = app.clock()->now();
    ShortcutContext context{trigger, main_window_shown, shortcut.value(), start_fullscreen};
    // The handler outlives this call, so it captures the context by value; the shared pointer
    // inside keeps the mutex and time stamp alive.
    Result<std::shared_ptr<vessa::GlobalShortcuts>> plugin =
        vessa::GlobalShortcuts::add_to(app, [context](vessa::App& app, const vessa::Shortcut& fired,
                                                      const vessa::ShortcutEvent& event) {
            on_activation_shortcut(context, app, fired, event);
        });
    if (!plugin) {
        vessa::log_line(
            "Failed to register global shortcut plugin '%s': %s; continuing without it.",
            text.c_str(), plugin.error().c_str());
        return;
    }
    if (Status bound = plugin.value()->register_shortcut(shortcut.value()); !bound) {
        vessa::log_line("Failed to bind global shortcut '%s': %s", text.c_str(),
                        bound.error().c_str());
    }
}

}  // namespace kezo
