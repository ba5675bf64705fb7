/*
 * Keeps a shared set of promised download paths. Reserving one adds it under the lock; `release`,
 * also run by the destructor and by move assignment, takes it out again. A moved-from object has
 * no owner, so its destructor removes nothing.
 */
#include "app/download/download_reservations.h"

#include <utility>

#include "util/free_name.h"

namespace kezo {

ReservedPath::ReservedPath(ReservedPath&& other) noexcept
    : path_(std::exchange(other.path_, {})), owner_(std::exchange(other.owner_, nullptr)) {}

ReservedPath& ReservedPath::operator=(ReservedPath&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::exchange(other.path_, {});
        owner_ = std::exchange(other.owner_, nullptr);
    }
    return *this;
}

ReservedPath::~ReservedPath() {
    release();
}

// The local `owner` is destroyed after the lock, so the mutex still exists when it is unlocked,
// even if this was the last reference.
void ReservedPath::release() {
    std::shared_ptr<DownloadReservations> owner = std::exchange(owner_, nullptr);
    if (!owner) {
        return;
    }
    std::lock_guard<std::mutex> lock(owner->mutex_);
    owner->paths_.erase(path_);
}

ReservedPath reserve_free_download_path(const std::shared_ptr<DownloadReservations>& reservations,
                                        const std::string& path) {
    // One lock covers search and insert, so two threads cannot choose the same name.
    std::lock_guard<std::mutex> lock(reservations->mutex_);
    std::set<std::string>& held = reservations->paths_;
    std::string free = next_free_download_path(path, [&held](const std::string& candidate) {
        return held.count(candidate) != 0 || download_path_exists(candidate);
    });
    if (held.count(free) != 0 || download_path_exists(free)) {
        return ReservedPath(free, nullptr);  // the numeric limit: nothing left to hand out
    }
    held.insert(free);
    return ReservedPath(free, reservations);
}

}  // namespace kezo
