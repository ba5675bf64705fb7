#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vessa/result.h"
#include "vessa/window.h"

namespace vessa {

// The application's web-view windows by label, in the order they were made.
// A window leaves the registry when it is destroyed.
class Registry {
  public:
    // Fails when the label is empty or already taken by a living window.
    Status add(const WindowHandle& window);
    void remove(const std::string& label);

    std::optional<WindowHandle> find(const std::string& label) const;
    // The living windows, in registry order.
    std::vector<WindowHandle> all() const;
    // The label of the window that holds this web view, if it is ours.
    std::optional<std::string> label_of(WebKitWebView* view) const;

  private:
    std::vector<WindowHandle> windows_;
};

}  // namespace vessa
