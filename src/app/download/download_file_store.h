#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "app/download/download_reservations.h"
#include "util/result.h"

namespace kezo {

// A download's body while it is being written: a file in the download folder
// with no name yet (or a hidden one where the file system cannot do that). It
// gets its final name only once it is complete and closed without error, so
// no interrupted download ever leaves a truncated file under that name.
// Every function here blocks: call them on a worker thread.
class PartialFile {
  public:
    PartialFile() = default;
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    PartialFile(PartialFile&& other) noexcept;
    PartialFile& operator=(PartialFile&& other) noexcept;
    // Discards whatever is left.
    ~PartialFile();

    // A new, empty file in `folder`, mode 0666 before the umask. Errors are
    // system error texts.
    static Result<PartialFile> create(const std::string& folder);

    // A finished file that another writer (the engine) closed under the
    // hidden name `hidden_path` in `folder`.
    static PartialFile adopt_closed(std::string folder, std::string hidden_path);

    // Writes all of `data`; a write that accepts nothing is an error.
    Status write(const void* data, std::size_t size);

    // Ends writing: the file gets its hidden name if it has none, then is
    // closed. A close error is a write error.
    Status finish_writing();

    // Gives the finished file the first free name from `path` on that neither
    // exists nor is held in `reservations`, retrying while a name turns out
    // to be taken, at most `attempts` times. Returns the final path; errors: a
    // system error text or "no free download filename".
    Result<std::string> publish(const std::shared_ptr<DownloadReservations>& reservations,
                                const std::string& path, int attempts);

    // Closes and removes what is left. The error is the removal's text and
    // `path` names what could not be removed.
    Status discard(std::string* path);

    // The path of the hidden name, when the file has one.
    const std::string& hidden_path() const { return hidden_path_; }

  private:
    Status give_hidden_name();
    int fd_ = -1;
    std::string folder_;
    std::string hidden_path_;
};

// A hidden name in `folder` for a download in progress.
std::string hidden_download_name(const std::string& folder);

// Whether `name` (a bare file name) is one hidden_download_name gives, or
// what the engine writes beside it while it downloads.
bool is_hidden_download_name(const std::string& name);

// Removes what downloads that were killed left in `folder`: the hidden files
// of this program's own naming, nothing else. Blocks.
void remove_stale_download_files(const std::string& folder);

}  // namespace kezo
