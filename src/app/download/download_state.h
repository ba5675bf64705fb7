#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace kezo {

// The last finished download, shared by the command and engine downloads and
// read by `reveal_download`. The lock is held only to replace or copy the path.
class DownloadState {
  public:
    void set_last_download(std::string path) {
        std::lock_guard<std::mutex> lock(mutex_);
        last_download_ = std::move(path);
    }
    std::optional<std::string> last_download() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_download_;
    }

  private:
    mutable std::mutex mutex_;
    std::optional<std::string> last_download_;
};

}  // namespace kezo
