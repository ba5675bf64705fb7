#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace kezo {

class ReservedPath;

// The download destinations handed out but not created yet: one set per
// application, shared by its command and engine downloads on any thread.
class DownloadReservations {
  private:
    friend class ReservedPath;
    friend ReservedPath reserve_free_download_path(
        const std::shared_ptr<DownloadReservations>& reservations, const std::string& path);
    std::mutex mutex_;
    std::set<std::string> paths_;
};

// A download destination handed out but not created yet. While it lives, no
// other download of the same application is given the same path.
class ReservedPath {
  public:
    ReservedPath() = default;
    ReservedPath(const ReservedPath&) = delete;
    ReservedPath& operator=(const ReservedPath&) = delete;
    ReservedPath(ReservedPath&& other) noexcept;
    ReservedPath& operator=(ReservedPath&& other) noexcept;
    ~ReservedPath();

    const std::string& path() const { return path_; }
    // False at the numeric limit, where the path may already be taken.
    bool held() const { return owner_ != nullptr; }
    void release();

  private:
    friend ReservedPath reserve_free_download_path(
        const std::shared_ptr<DownloadReservations>& reservations, const std::string& path);
    ReservedPath(std::string path, std::shared_ptr<DownloadReservations> owner)
        : path_(std::move(path)), owner_(std::move(owner)) {}
    std::string path_;
    // The set that holds the path; none when nothing is held.
    std::shared_ptr<DownloadReservations> owner_;
};

// next_free_download_path that also skips the paths other downloads of the
// application hold, and holds the result in `reservations`. At the numeric
// limit the path given is returned unheld.
ReservedPath reserve_free_download_path(const std::shared_ptr<DownloadReservations>& reservations,
                                        const std::string& path);

}  // namespace kezo
