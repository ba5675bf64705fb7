#pragma once

#include <cstdint>
#include <optional>

#include <glib.h>

#include "vessa/application.h"

namespace kezo {

// The portal setting's value: a u, or a u inside one variant (as "Read" replies).
std::optional<std::uint32_t> color_scheme_value(GVariant* value);

// What a value does to the application theme: nothing, or set `theme`
// (empty for "follow the desktop").
struct ThemeChange {
    bool change = false;
    std::optional<vessa::Theme> theme;
};
ThemeChange color_scheme_theme(std::optional<std::uint32_t> value, bool initial);

void apply_color_scheme(vessa::App& app, std::optional<std::uint32_t> value, bool initial);

// Reads the desktop's colour scheme once, then follows its changes until the
// bus goes away. Blocks; runs on a thread of its own.
void watch_desktop_color_scheme(vessa::App& app);

// Starts the listener thread "kezo-color-scheme"; never joined.
void start_color_scheme_listener(vessa::App& app);

}  // namespace kezo
