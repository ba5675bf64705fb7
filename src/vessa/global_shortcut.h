#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vessa/application.h"
#include "vessa/result.h"
#include "vessa/shortcut.h"

namespace vessa {

enum class ShortcutState { Pressed, Released };

struct ShortcutEvent {
    ShortcutState state = ShortcutState::Pressed;
};

// Called on the main thread for a press and for a release of a registered
// shortcut, with that shortcut.
using ShortcutHandler = std::function<void(App&, const Shortcut&, const ShortcutEvent&)>;

// The global-shortcut plug-in: key grabs on the X11 root window, through
// libX11 found at run time.
class GlobalShortcuts {
  public:
    // Adds the plug-in to the running application, which keeps it; fails
    // off X11 and without libX11.
    static Result<std::shared_ptr<GlobalShortcuts>> add_to(App& app, ShortcutHandler handler);

    ~GlobalShortcuts();
    GlobalShortcuts(const GlobalShortcuts&) = delete;
    GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

    // Grabs the key combination (whatever the lock keys); fails when no key
    // makes it or another program holds it.
    Status register_shortcut(const Shortcut& shortcut);

    struct Grabs;

  private:
    explicit GlobalShortcuts(std::shared_ptr<Grabs> grabs);
    std::shared_ptr<Grabs> grabs_;
};

}  // namespace vessa
