/*
 * Keeps a download's bytes out of sight until they are complete, then gives them a final name in
 * one step. `create` opens the file, `write` fills it, `finish_writing` makes sure it has a hidden
 * name and closes it, and `publish` moves it to a free name. `fd_` and `hidden_path_` say what the
 * object still owns, and `discard`, which the destructor also runs, removes just that. A file left
 * by a process that ended before its destructors ran is found again by its name pattern in
 * `remove_stale_download_files`.
 */
#include "app/download/download_file_store.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>

#include <glib.h>

#include "app/download/download_dir.h"
#include "app/download/download_reservations.h"
#include "util/free_name.h"

namespace kezo {

namespace {

// A file over the size limit must fail its write (EFBIG), not kill the program.
void ignore_file_size_signal() {
    // The signal setting belongs to the whole process, so setting it once covers every thread, and
    // workers may get here at the same time.
    static std::once_flag once;
    std::call_once(once, [] { signal(SIGXFSZ, SIG_IGN); });
}

// `is_hidden_download_name` matches on these same constants, so after a change here files left
// under the old pattern are no longer cleaned up.
constexpr char kHiddenPrefix[] = ".kezo-download-";
constexpr char kHiddenSuffix[] = ".part";
// What the engine writes to while it downloads to a destination.
constexpr char kEngineSuffix[] = ".wkdownload";

std::string hidden_name(const std::string& folder) {
    return hidden_download_name(folder);
}

// The size test comes first because the subtraction would wrap around for a text shorter than
// `end`.
bool ends_with(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

Status error_status(int error_number) {
    return failure(vessa::os_error_text(error_number));
}

}  // namespace

// Gives for example "/d/.kezo-download-17-42.part" for the folder "/d". The name is random but not
// checked against the folder, so whoever creates the file must refuse a taken name and draw again,
// as `create` and `give_hidden_name` do.
std::string hidden_download_name(const std::string& folder) {
    return folder + "/" + kHiddenPrefix + std::to_string(g_random_int()) + "-" +
           std::to_string(g_random_int()) + kHiddenSuffix;
}

bool is_hidden_download_name(const std::string& name) {
    // Searching backwards from position 0 can match only at the start of the name.
    if (name.rfind(kHiddenPrefix, 0) != 0) {
        return false;
    }
    return ends_with(name, kHiddenSuffix) ||
           ends_with(name, std::string(kHiddenSuffix) + kEngineSuffix);
}

// The match is by name and file type alone, so the hidden file of a running download would go too:
// call this before downloads start in `folder`.
void remove_stale_download_files(const std::string& folder) {
    g_autoptr(GDir) dir = g_dir_open(folder.c_str(), 0, nullptr);
    // A folder that is missing or cannot be read is not an error: nothing is cleaned up.
    if (dir == nullptr) {
        return;
    }
    while (const char* name = g_dir_read_name(dir)) {
        if (!is_hidden_download_name(name)) {
            continue;
        }
        std::string path = folder + "/" + name;
        struct stat info;
        // Only files: a folder or a link of that name is the user's.
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && unlink(path.c_str()) != 0 &&
            errno != ENOENT) {
            std::fprintf(stderr, "[Kezo] Failed to remove partial download %s: %s\n", path.c_str(),
                         vessa::os_error_text(errno).c_str());
        }
    }
}

// `fd_` stays -1, so the file goes straight to `publish`; `finish_writing` would report it as
// already closed. From here on this object owns the file and removes it unless it is published.
PartialFile PartialFile::adopt_closed(std::string folder, std::string hidden_path) {
    PartialFile file;
    file.folder_ = std::move(folder);
    file.hidden_path_ = std::move(hidden_path);
    return file;
}

// The source must end up with no descriptor and an empty hidden path. Otherwise its destructor
// would close the descriptor and delete the file that now belong to the new object.
PartialFile::PartialFile(PartialFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      folder_(std::move(other.folder_)),
      hidden_path_(std::exchange(other.hidden_path_, {})) {}

PartialFile& PartialFile::operator=(PartialFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is dropped first, or its descriptor would leak and its hidden file
        // stay behind. This is also why self-assignment must be excluded.
        discard(nullptr);
        fd_ = std::exchange(other.fd_, -1);
        folder_ = std::move(other.folder_);
        hidden_path_ = std::exchange(other.hidden_path_, {});
    }
    return *this;
}

// A failed removal goes unnoticed here; call `discard` beforehand to learn of it.
PartialFile::~PartialFile() {
    discard(nullptr);
}

Result<PartialFile> PartialFile::create(const std::string& folder) {
    ignore_file_size_signal();
    PartialFile file;
    file.folder_ = folder;
    // With O_TMPFILE the kernel frees the file when its last descriptor closes, even if the
    // program is killed. O_EXCL must not be added here, as it would forbid linking the file to a
    // name later.
    file.fd_ = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file.fd_ >= 0) {
        return file;
    }
    // These three errors are taken as a lack of unnamed files. Others, such as a missing folder,
    // would stop the fallback as well and are reported at once.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return failure<PartialFile>(vessa::os_error_text(errno));
    }
    // No unnamed files here: a hidden name stands in until the end.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string path = hidden_name(folder);
        file.fd_ = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (file.fd_ >= 0) {
            file.hidden_path_ = path;
            return file;
        }
        // O_EXCL refuses a name that exists, and only that clash is worth another random name.
        if (errno != EEXIST) {
            return failure<PartialFile>(vessa::os_error_text(errno));
        }
    }
    return failure<PartialFile>(vessa::os_error_text(EEXIST));
}

// The kernel may take less than it is offered: if it takes 4096 of 10000 bytes, `at` moves on by
// 4096 and the loop offers the other 5904. A size of zero succeeds without a system call.
Status PartialFile::write(const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd_, at, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return error_status(errno);
        }
        // Without this check a write that takes nothing would repeat forever.
        if (written == 0) {
            return failure("failed to write whole buffer");
        }
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return success();
}

// Needs the descriptor still open, since an unnamed file can be reached only through it. On
// success `hidden_path_` is set and the file outlives the descriptor.
Status PartialFile::give_hidden_name() {
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string path = hidden_name(folder_);
        // The /proc entry is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the file
        // behind it and not the entry itself.
        int linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
        // ENOENT can mean that /proc is not mounted. Linking straight from the descriptor needs no
        // /proc, but may need extra privileges, so it comes second.
        if (linked != 0 && errno == ENOENT) {
            linked = linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
        }
        if (linked == 0) {
            hidden_path_ = path;
            return success();
        }
        if (errno != EEXIST) {
            return error_status(errno);
        }
    }
    return error_status(EEXIST);
}

Status PartialFile::finish_writing() {
    if (fd_ < 0) {
        return failure("the file is already closed");
    }
    // Naming has to come before closing, because closing an unnamed file destroys it. If naming
    // fails, `fd_` stays open for `discard` to close.
    if (hidden_path_.empty()) {
        if (Status named = give_hidden_name(); !named) {
            return named;
        }
    }
    // The field is cleared before the close, since Linux releases the number even when close
    // reports an error. A second close could hit a file another thread has just opened.
    int fd = std::exchange(fd_, -1);
    if (close(fd) != 0 && errno != EINTR) {
        return error_status(errno);
    }
    return success();
}

Result<std::string> PartialFile::publish(const std::shared_ptr<DownloadReservations>& reservations,
                                         const std::string& path, int attempts) {
    // The reservation is held while the name is being taken, but it binds only those who use
    // `reservations`. Another program can still create the file, so the exclusive link below has
    // the last word.
    ReservedPath candidate = reserve_free_download_path(reservations, path);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string& target = candidate.path();
        if (link(hidden_path_.c_str(), target.c_str()) == 0) {
            // Both names now stand for the same file, so removing the hidden one loses no data.
            unlink(hidden_path_.c_str());
            hidden_path_.clear();
            return target;
        }
        int error = errno;
        if (error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS) {
            // No hard links on this file system: an exclusive rename does the same.
            if (renameat2(AT_FDCWD, hidden_path_.c_str(), AT_FDCWD, target.c_str(),
                          RENAME_NOREPLACE) == 0) {
                hidden_path_.clear();
                return target;
            }
            error = errno;
            // The exclusive flag is not supported here either. A plain rename would replace an
            // existing file, so the name is checked first, and a taken one is turned into EEXIST
            // to join the retry below.
            if (error == EINVAL || error == ENOSYS) {
                if (download_path_exists(target)) {
                    error = EEXIST;
                } else if (rename(hidden_path_.c_str(), target.c_str()) == 0) {
                    hidden_path_.clear();
                    return target;
                } else {
                    error = errno;
                }
            }
        }
        // `hidden_path_` is still set on this path, so the file is not lost yet: `publish` can be
        // called again, or `discard` removes it.
        if (error != EEXIST) {
            return failure<std::string>(vessa::os_error_text(error));
        }
        // The next search starts from the name just refused. `target` refers into `candidate`,
        // which is replaced only after the call has returned.
        candidate = reserve_free_download_path(reservations, target);
    }
    return failure<std::string>("no free download filename");
}

// Calling it again does nothing, as both fields are cleared on the first call. `path` is written
// only when the removal fails.
Status PartialFile::discard(std::string* path) {
    if (fd_ >= 0) {
        close(std::exchange(fd_, -1));
    }
    // An unnamed file has already vanished with its descriptor, and a published one is no longer
    // owned.
    if (hidden_path_.empty()) {
        return success();
    }
    // Cleared before the removal, so a failure is reported once and the destructor does not try
    // again.
    std::string hidden = std::exchange(hidden_path_, {});
    if (unlink(hidden.c_str()) != 0 && errno != ENOENT) {
        if (path != nullptr) {
            *path = hidden;
        }
        return error_status(errno);
    }
    return success();
}

}  // namespace kezo
