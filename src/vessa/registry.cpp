/*
 * Keeps window handles in a vector in the order they were added and looks them up by linear
 * search. A handle can outlive its window, so `find` and `all` skip those no longer alive, and
 * `add` calls `find` and then `remove` to keep at most one entry per label.
 */
#include "vessa/registry.h"

#include <algorithm>

namespace vessa {

Status Registry::add(const WindowHandle& window) {
    if (window.label().empty()) {
        return failure("a window needs a label");
    }
    if (std::optional<WindowHandle> existing = find(window.label());
        existing && existing->alive()) {
        return failure("a window with label `" + window.label() + "` already exists");
    }
    // `find` passes over dead windows, so one with this label may still be stored; dropping it
    // frees the label without leaving two entries.
    remove(window.label());
    windows_.push_back(window);
    return success();
}

void Registry::remove(const std::string& label) {
    std::erase_if(windows_, [&](const WindowHandle& window) { return window.label() == label; });
}

std::optional<WindowHandle> Registry::find(const std::string& label) const {
    auto found = std::find_if(windows_.begin(), windows_.end(), [&](const WindowHandle& window) {
        return window.label() == label && window.alive();
    });
    if (found == windows_.end()) {
        return std::nullopt;
    }
    return *found;
}

std::vector<WindowHandle> Registry::all() const {
    std::vector<WindowHandle> living;
    for (const WindowHandle& window : windows_) {
        if (window.alive()) {
            living.push_back(window);
        }
    }
    return living;
}

std::optional<std::string> Registry::label_of(WebKitWebView* view) const {
    for (const WindowHandle& window : windows_) {
        if (window.webview().get() == view) {
            return window.label();
        }
    }
    return std::nullopt;
}

}  // namespace vessa
