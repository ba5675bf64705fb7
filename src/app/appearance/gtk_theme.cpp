/*
 * Replaces a dark GTK theme that is not installed by its base theme with the dark preference
 * switched on. repair_dark_gtk_theme reads the current name, asks gtk_theme_exists about it,
 * strips the suffix with dark_theme_base and asks again about the base. Nothing is written unless
 * the first lookup fails and the second succeeds. The lookup tries GTK's built-in resources first
 * and then the theme folders on disk.
 */
#include "app/appearance/gtk_theme.h"

#include <gio/gio.h>

namespace kezo {

namespace {

std::string join(const std::string& a, const std::string& b) {
    g_autofree gchar* path = g_build_filename(a.c_str(), b.c_str(), nullptr);
    return path;
}

bool has_suffix(const std::string& text, const std::string& suffix) {
    // The length is tested first, as the subtraction would wrap around for a text shorter than the
    // suffix.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool folder_holds_gtk3_theme(const std::string& folder) {
    g_autoptr(GDir) dir = g_dir_open(folder.c_str(), 0, nullptr);
    // A folder that is missing or cannot be read counts as holding no theme.
    if (dir == nullptr) {
        return false;
    }
    while (const gchar* entry = g_dir_read_name(dir)) {
        // File names need not be valid UTF-8. The cleaned copy serves only the prefix test, and
        // the path below uses the raw name, which is the one on disk.
        g_autofree gchar* name = g_utf8_make_valid(entry, -1);
        // "gtk-3.0/gtk.css" or "gtk-3.20/gtk.css" counts. A folder with only "gtk-4.0" does not.
        if (g_str_has_prefix(name, "gtk-3.") &&
            g_file_test(join(join(folder, entry), "gtk.css").c_str(), G_FILE_TEST_EXISTS)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> theme_roots() {
    std::vector<std::string> roots;
    roots.push_back(join(g_get_user_data_dir(), "themes"));
    roots.push_back(join(g_get_home_dir(), ".themes"));
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) {
        roots.push_back(join(*dir, "themes"));
    }
    // Added even when the system data folders already include it. A duplicate costs only a second
    // look.
    roots.push_back("/usr/share/themes");
    return roots;
}

bool gtk_theme_exists(const std::string& name) {
    // A name that could climb out of a theme root names no theme.
    if (name.find('/') != std::string::npos || name == "." || name == ".." || name.empty()) {
        return false;
    }
    std::string resource = "/org/gtk/libgtk/theme/" + name + "/gtk.css";
    // Answers without touching the disk when GTK carries the theme itself.
    if (g_resources_get_info(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr,
                             nullptr)) {
        return true;
    }
    for (const std::string& root : theme_roots()) {
        if (folder_holds_gtk3_theme(join(root, name))) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> dark_theme_base(const std::string& name) {
    std::string base;
    if (has_suffix(name, "-dark")) {
        // The suffix has 5 characters: "Foo-dark" has 8 and keeps 3, "Foo".
        base = name.substr(0, name.size() - 5);
    } else if (has_suffix(name, "-Dark")) {
        base = name.substr(0, name.size() - 5);
    } else {
        return std::nullopt;
    }
    // The bare name "-dark" leaves nothing that could name a theme.
    if (base.empty()) {
        return std::nullopt;
    }
    return base;
}

void repair_dark_gtk_theme(GtkSettings* settings) {
    if (settings == nullptr) {
        return;
    }
    g_autofree gchar* current = nullptr;
    g_object_get(settings, "gtk-theme-name", &current, nullptr);
    if (current == nullptr) {
        return;
    }
    std::string name(current);
    // An installed theme is left as it is, dark or not.
    if (gtk_theme_exists(name)) {
        return;
    }
    std::optional<std::string> base = dark_theme_base(name);
    if (!base || !gtk_theme_exists(*base)) {
        return;
    }
    // Both properties are set together, since the base name alone would turn a dark desktop's
    // window light.
    g_object_set(settings, "gtk-theme-name", base->c_str(), "gtk-application-prefer-dark-theme",
                 TRUE, nullptr);
}

}  // namespace kezo
