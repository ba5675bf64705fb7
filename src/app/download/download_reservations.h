#pragma once

#include <string>

namespace kezo {

// A download destination handed out but not created yet. While it lives, no
// other download of this process is given the same path.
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
    bool held() const { return held_; }
    void release();

  private:
    friend ReservedPath reserve_free_download_path(const std::string& path);
    ReservedPath(std::string path, bool held) : path_(std::move(path)), held_(held) {}
    std::string path_;
    bool held_ = false;
};

// next_free_download_path that also skips the paths other downloads hold, and
// holds the result. At the numeric limit the path given is returned unheld.
ReservedPath reserve_free_download_path(const std::string& path);

}  // namespace kezo
