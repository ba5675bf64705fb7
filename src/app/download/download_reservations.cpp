#include "app/download/download_reservations.h"

#include <mutex>
#include <set>
#include <utility>

#include "util/free_name.h"

namespace kezo {

namespace {

std::mutex& reservations_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& reservations() {
    static std::set<std::string> paths;
    return paths;
}

}  // namespace

ReservedPath::ReservedPath(ReservedPath&& other) noexcept
    : path_(std::exchange(other.path_, {})), held_(std::exchange(other.held_, false)) {}

ReservedPath& ReservedPath::operator=(ReservedPath&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::exchange(other.path_, {});
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

ReservedPath::~ReservedPath() {
    release();
}

void ReservedPath::release() {
    if (!held_) {
        return;
    }
    std::lock_guard<std::mutex> lock(reservations_mutex());
    reservations().erase(path_);
    held_ = false;
}

ReservedPath reserve_free_download_path(const std::string& path) {
    std::lock_guard<std::mutex> lock(reservations_mutex());
    std::set<std::string>& held = reservations();
    std::string free = next_free_download_path(path, [&held](const std::string& candidate) {
        return held.count(candidate) != 0 || download_path_exists(candidate);
    });
    if (held.count(free) != 0 || download_path_exists(free)) {
        return ReservedPath(free, false);  // the numeric limit: nothing left to hand out
    }
    held.insert(free);
    return ReservedPath(free, true);
}

}  // namespace kezo
