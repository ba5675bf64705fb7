/*
 * Turns the download directory setting into an absolute folder path and, on request, creates it.
 * An empty setting is looked up in the desktop's user-dirs.dirs file, "~" and "~/path" are placed
 * under the home folder, and other text is taken as it stands. All three cases then meet the same
 * check for an absolute path without zero bytes. Creation is a separate last step, so the path can
 * also be asked for without touching the disk's folders.
 */
#include "app/download/download_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include <glib/gstdio.h>

namespace kezo {

namespace {

constexpr const char* kNotAbsolute = "Download directory must be an absolute path or ~/path";

// A relative or empty XDG_CONFIG_HOME is ignored in favour of ".config" under home; without a home
// folder there is no result.
std::optional<std::string> config_folder(const Environment& env) {
    std::optional<std::string> xdg = env.text("XDG_CONFIG_HOME");
    if (xdg && !xdg->empty() && xdg->front() == '/') {
        return xdg;
    }
    std::optional<std::string> home = home_folder(env);
    if (!home) {
        return std::nullopt;
    }
    return *home + "/.config";
}

// One line `XDG_DOWNLOAD_DIR="..."`: the quoted value, "$HOME/" standing for home.
std::optional<std::string> parse_entry(const std::string& line,
                                       const std::optional<std::string>& home) {
    std::string_view rest = line;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
        rest.remove_prefix(1);
    }
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR";
    if (rest.substr(0, key.size()) != key) {
        return std::nullopt;
    }
    rest.remove_prefix(key.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
        rest.remove_prefix(1);
    }
    // Only blanks may stand between the key and "=", so a longer name that merely begins with the
    // key is refused here.
    if (rest.empty() || rest.front() != '=') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
        rest.remove_prefix(1);
    }
    if (rest.empty() || rest.front() != '"') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    std::string value;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value. A backslash at the very end of the line is kept as itself.
        if (rest[i] == '\\' && i + 1 < rest.size()) {
            value.push_back(rest[++i]);
            continue;
        }
        if (rest[i] == '"') {
            break;
        }
        value.push_back(rest[i]);
    }
    if (value == "$HOME/") {
        return std::nullopt;  // the convention for a switched-off folder
    }
    if (value.rfind("$HOME/", 0) == 0) {
        if (!home) {
            return std::nullopt;
        }
        // The 6 is the length of "$HOME/": with home "/home/me", "$HOME/Downloads" becomes
        // "/home/me/Downloads".
        return *home + "/" + value.substr(6);
    }
    if (value.rfind("/", 0) == 0) {
        return value;
    }
    // Any other value is relative to an unknown place, so the line counts as naming no folder.
    return std::nullopt;
}

int make_folders(const std::string& folder) {
    if (g_mkdir_with_parents(folder.c_str(), 0777) == 0) {
        return 0;
    }
    // Zero means success to the caller, so a failure that left errno at zero is given EIO instead.
    // A folder that exists already is a success.
    return errno != 0 ? errno : EIO;
}

}  // namespace

std::optional<std::string> home_folder(const Environment& env) {
    std::optional<std::string> home = env.text("HOME");
    if (home && !home->empty()) {
        return home;
    }
    // The strings in `entry` point into this buffer, so the folder is copied into a string before
    // the buffer goes away.
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

std::optional<std::string> desktop_download_dir(const Environment& env) {
    std::optional<std::string> folder = config_folder(env);
    if (!folder) {
        return std::nullopt;
    }
    std::ifstream file(*folder + "/user-dirs.dirs");
    if (!file) {
        return std::nullopt;
    }
    std::optional<std::string> home = home_folder(env);
    std::optional<std::string> found;
    std::string line;
    while (std::getline(file, line)) {
        if (std::optional<std::string> entry = parse_entry(line, home)) {
            // The last usable line wins; a later line that yields nothing leaves the earlier value
            // in place.
            found = entry;
        }
    }
    return found;
}

Result<std::string> download_dir_path(const std::string& download_dir, const Environment& env) {
    std::string folder;
    if (download_dir.empty()) {
        std::optional<std::string> desktop = desktop_download_dir(env);
        if (!desktop) {
            return failure<std::string>("unknown path");
        }
        folder = *desktop;
    } else if (download_dir == "~" || download_dir.rfind("~/", 0) == 0) {
        std::optional<std::string> home = home_folder(env);
        if (!home) {
            return failure<std::string>("unknown path");
        }
        // Both "~" and "~/" have at most two characters and give the home folder itself; "~/a"
        // leaves "a".
        std::string rest = download_dir.size() > 2 ? download_dir.substr(2) : std::string();
        // Input such as "~//srv" would leave "/srv" here, which is not a path below home.
        if (!rest.empty() && rest.front() == '/') {
            return failure<std::string>(
                "Download directory after ~/ must be relative to the home directory");
        }
        folder = rest.empty() ? *home : *home + "/" + rest;
    } else {
        folder = download_dir;
    }
    // Text such as "~name/x" was passed through unchanged and fails here, as it does not begin
    // with "/". A zero byte would cut the path short once it is handed to the system as a C
    // string.
    if (folder.empty() || folder.front() != '/' || download_dir.find('\0') != std::string::npos ||
        folder.find('\0') != std::string::npos) {
        return failure<std::string>(kNotAbsolute);
    }
    return folder;
}

Result<std::string> resolve_download_dir(const std::string& download_dir, const Environment& env) {
    Result<std::string> path = download_dir_path(download_dir, env);
    if (!path) {
        return path;
    }
    const std::string& folder = path.value();
    if (int error = make_folders(folder); error != 0) {
        return failure<std::string>("Cannot create download directory " + folder + ": " +
                                    vessa::os_error_text(error));
    }
    return folder;
}

}  // namespace kezo
