#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vessa/result.h"

namespace vessa {

enum ShortcutModifier : std::uint32_t {
    kModifierCtrl = 1,
    kModifierAlt = 2,
    kModifierShift = 4,
    kModifierSuper = 8,
};

// A global shortcut: modifiers and one key.
struct Shortcut {
    std::uint32_t modifiers = 0;
    // The key's canonical name: "A"-"Z", "0"-"9", "F1"-"F24", "Space",
    // "Enter", "Escape", "Tab", "Up", "Down", "Left", "Right".
    std::string key;
    // Derived from the modifiers and the key; equal shortcuts have equal ids.
    std::uint32_t id = 0;

    bool operator==(const Shortcut&) const = default;
};

// Modifiers and one key joined by "+", in any case: Ctrl, CmdOrCtrl (Ctrl
// here), Alt, Shift, Super, then the key. The error names the bad part.
Result<Shortcut> parse_shortcut(std::string_view text);

}  // namespace vessa
