#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace kezo {

// Where installed GTK themes are looked for, in order.
std::vector<std::string> theme_roots();

// True when GTK carries the theme built in or a theme root holds a GTK 3
// variant of it. Names with "/" and the names "." and ".." never exist.
bool gtk_theme_exists(const std::string& name);

// The base of a dark theme name: "Foo-dark" or "Foo-Dark" gives "Foo".
std::optional<std::string> dark_theme_base(const std::string& name);

// When the current theme is a dark variant that is not installed but its
// base is, switch to the base with the dark preference.
void repair_dark_gtk_theme(GtkSettings* settings);

}  // namespace kezo
