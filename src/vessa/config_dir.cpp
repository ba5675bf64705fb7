/*
 * Picks the folder from the environment first and the home folder second, without creating it.
 */
#include "vessa/config_dir.h"

#include <glib.h>

namespace vessa {

Result<std::string> user_config_dir() {
    const char* config_home = g_getenv("XDG_CONFIG_HOME");
    // An empty value is not absolute, so it falls through just as an unset one does.
    if (config_home != nullptr && g_path_is_absolute(config_home)) {
        return std::string(config_home);
    }
    // HOME, else the password database.
    const char* home = g_get_home_dir();
    if (home == nullptr || *home == '\0') {
        return failure<std::string>("Failed to resolve config dir: the home folder is unknown");
    }
    g_autofree gchar* dir = g_build_filename(home, ".config", nullptr);
    return std::string(dir);
}

}  // namespace vessa
