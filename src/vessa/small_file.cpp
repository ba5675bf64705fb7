/*
 * Reads small settings files whole and clears out half-finished saves that lie beside them. A read
 * opens the path once, checks type and size on that descriptor, then collects the content in
 * blocks while it enforces the limit again. A missing file is a success without a value, so
 * callers can tell it from a real error. The clean-up is independent of reading: it scans the
 * folder of the given path and reports failed removals only to the log.
 */
#include "vessa/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <glib.h>
#include "vessa/log.h"
#include "vessa/os_error.h"

namespace vessa {

namespace {

// The six characters g_file_set_contents puts after "{name}.".
bool is_temporary_suffix(const char* rest) {
    // For "settings.json", the entry "settings.json.A1b2C3" leaves "A1b2C3" and passes;
    // "settings.json.bak" leaves three characters and fails.
    if (std::strlen(rest) != 6) {
        return false;
    }
    for (const char* at = rest; *at != '\0'; ++at) {
        if (!g_ascii_isalnum(*at)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Result<std::optional<std::string>> read_small_file(const std::string& path, std::size_t limit) {
    using Text = std::optional<std::string>;
    // Non-blocking, so that opening a FIFO returns at once.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            return Text();
        }
        return failure<Text>(path + ": " + os_error_text(errno));
    }
    struct stat info;
    // Asking the descriptor rather than the path means the object examined is the one read below.
    if (fstat(fd, &info) != 0) {
        // Saved first, because close may overwrite errno.
        int error = errno;
        close(fd);
        return failure<Text>(path + ": " + os_error_text(error));
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return failure<Text>(path + ": not a regular file");
    }
    // The sign is tested before the cast, which would turn a negative size into a huge one. A file
    // of exactly `limit` bytes is accepted.
    if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > limit) {
        close(fd);
        return failure<Text>(path + ": larger than " + std::to_string(limit) + " bytes");
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; nothing is lost by trying again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            int error = errno;
            close(fd);
            return failure<Text>(path + ": " + os_error_text(error));
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        // It may have grown since it was measured.
        if (text.size() > limit) {
            close(fd);
            return failure<Text>(path + ": larger than " + std::to_string(limit) + " bytes");
        }
    }
    close(fd);
    return Text(std::move(text));
}

void remove_stale_save_temporaries(const std::string& path) {
    g_autofree gchar* folder = g_path_get_dirname(path.c_str());
    g_autofree gchar* name = g_path_get_basename(path.c_str());
    g_autoptr(GDir) dir = g_dir_open(folder, 0, nullptr);
    if (dir == nullptr) {
        return;
    }
    const std::string prefix = std::string(name) + ".";
    while (const char* entry = g_dir_read_name(dir)) {
        if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0 ||
            !is_temporary_suffix(entry + prefix.size())) {
            continue;
        }
        g_autofree gchar* stale = g_build_filename(folder, entry, nullptr);
        struct stat info;
        // lstat does not follow links, so a symbolic link with a matching name is left alone.
        // ENOENT means that someone else removed the file first, which is the wanted result.
        if (lstat(stale, &info) == 0 && S_ISREG(info.st_mode) && unlink(stale) != 0 &&
            errno != ENOENT) {
            log_line("Could not remove the stale temporary %s: %s", stale,
                     os_error_text(errno).c_str());
        }
    }
}

}  // namespace vessa
