/*
 * Keeps the main window's address across runs in a small text file in the application's data
 * folder. Saving passes the current address through storable_last_url; reading passes the text
 * through parse_last_url, which checks it anew because the file may have changed in between. Both
 * sides find the file through app_data_dir and file_path. save_last_url and read_last_url report
 * failures on stderr at most, so their callers carry on without an address.
 */
#include "app/window/last_url.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <glib.h>
#include <glib/gstdio.h>

#include "app/window/life_cycle.h"
#include "vessa/os_error.h"
#include "vessa/small_file.h"

namespace kezo {

namespace {

const char kFileName[] = "last-url.txt";
// Far more than any address needs.
constexpr std::size_t kFileLimit = 1024 * 1024;

// Schemes ignore case, so "HTTPS" counts too, and the ASCII comparison does not depend on the
// locale.
bool is_web_scheme(const char* scheme) {
    return scheme != nullptr &&
           (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
}

// Blanks and control characters around an address are not part of it.
std::string trim_controls(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    // Where char is signed, UTF-8 bytes above 0x7F would be negative and get trimmed without the
    // cast.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) {
        ++begin;
    }
    // Stopping at begin turns a text of blanks alone into an empty one, which parse_last_url then
    // refuses.
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string file_path(const std::string& dir) {
    // The path is copied into the returned string before g_autofree releases it.
    g_autofree gchar* path = g_build_filename(dir.c_str(), kFileName, nullptr);
    return path;
}

}  // namespace

Result<std::string> app_data_dir(const vessa::AppConfig& config) {
    std::string base;
    const char* data_home = g_getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and the default below the home
    // folder is used.
    if (data_home != nullptr && g_path_is_absolute(data_home)) {
        base = data_home;
    } else {
        const char* home = g_get_home_dir();
        if (home == nullptr || *home == '\0') {
            return failure<std::string>("the home folder is unknown");
        }
        g_autofree gchar* joined = g_build_filename(home, ".local", "share", nullptr);
        base = joined;
    }
    g_autofree gchar* dir = g_build_filename(base.c_str(), config.identifier.c_str(), nullptr);
    return std::string(dir);
}

std::optional<std::string> storable_last_url(const std::string& address) {
    // The encoded flag keeps percent escapes as written, so "%2F" in a path does not turn into a
    // slash.
    g_autoptr(GUri) uri = g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr || !is_web_scheme(g_uri_get_scheme(uri))) {
        return std::nullopt;
    }
    // A user name or password in the address is never written to disk.
    g_autoptr(GUri) bare = g_uri_build(
        G_URI_FLAGS_ENCODED, g_uri_get_scheme(uri), nullptr, g_uri_get_host(uri),
        g_uri_get_port(uri), g_uri_get_path(uri), g_uri_get_query(uri), g_uri_get_fragment(uri));
    g_autofree gchar* text = g_uri_to_string(bare);
    return std::string(text);
}

std::optional<std::string> parse_last_url(const std::string& text) {
    std::string address = trim_controls(text);
    g_autoptr(GUri) uri = g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    // A host is required here as well, and it is tested for null before its first character is
    // read.
    if (uri == nullptr || !is_web_scheme(g_uri_get_scheme(uri)) || g_uri_get_host(uri) == nullptr ||
        *g_uri_get_host(uri) == '\0') {
        return std::nullopt;
    }
    g_autofree gchar* serialized = g_uri_to_string(uri);
    return std::string(serialized);
}

void save_last_url(vessa::App& app) {
    // Has to run while the main window is still registered; without it the file keeps its earlier
    // address.
    std::optional<vessa::WindowHandle> main = app.window(kMainWindowLabel);
    if (!main) {
        return;
    }
    std::optional<std::string> current = webview_current_url(*main);
    if (!current) {
        return;
    }
    Result<std::string> dir = app_data_dir(app.config());
    if (!dir) {
        std::fprintf(stderr, "[Kezo] Could not save the last URL: %s\n", dir.error().c_str());
        return;
    }
    // An address such as "about:blank" does not replace the one saved before.
    std::optional<std::string> address = storable_last_url(*current);
    if (!address) {
        return;
    }
    // Mode 0700 applies to folders created here; one that already exists keeps its mode and counts
    // as success.
    if (g_mkdir_with_parents(dir->c_str(), 0700) != 0) {
        std::fprintf(stderr, "[Kezo] Could not save the last URL: %s\n",
                     vessa::os_error_text(errno).c_str());
        return;
    }
    g_autoptr(GError) error = nullptr;
    // Written to a temporary file and renamed into place.
    if (!g_file_set_contents(file_path(dir.value()).c_str(), address->c_str(),
                             static_cast<gssize>(address->size()), &error)) {
        std::fprintf(stderr, "[Kezo] Could not save the last URL: %s\n", error->message);
    }
}

std::optional<std::string> read_last_url(vessa::App& app) {
    Result<std::string> dir = app_data_dir(app.config());
    if (!dir) {
        std::fprintf(stderr, "[Kezo] Could not locate the last URL: %s\n", dir.error().c_str());
        return std::nullopt;
    }
    std::string path = file_path(dir.value());
    // What a save that was killed left beside the file.
    vessa::remove_stale_save_temporaries(path);
    // Only a small regular file is read: a FIFO or a device there must not hang start-up.
    Result<std::optional<std::string>> text = vessa::read_small_file(path, kFileLimit);
    if (!text) {
        std::fprintf(stderr, "[Kezo] Could not read the last URL: %s\n", text.error().c_str());
        return std::nullopt;
    }
    // A successful read can still carry no text, which is not an error and prints nothing.
    if (!text.value()) {
        return std::nullopt;
    }
    return parse_last_url(*text.value());
}

bool should_restore_last_url(const WindowConfig& window) {
    // save_last_url does not test this itself, so its caller must, or an incognito window's
    // address would reach the disk.
    return window.restore_last_url && window.url_type == "web" && !window.incognito;
}

}  // namespace kezo
