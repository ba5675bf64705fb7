#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "vessa/gobject_ptr.h"
#include "vessa/result.h"

namespace vessa {

// The application theme; "none" (an empty optional) follows the desktop.
enum class Theme { Dark, Light };

// A handle on a web-view window by label. It holds the window only weakly:
// dropping it never closes the window, and once the window is gone every
// operation fails and every question gets no answer. Main thread only.
class WindowHandle {
  public:
    WindowHandle() = default;
    WindowHandle(std::string label, GtkWindow* window, WebKitWebView* view);

    const std::string& label() const { return label_; }
    bool alive() const;

    GObjectPtr<GtkWindow> gtk_window() const;
    GObjectPtr<WebKitWebView> webview() const;

    Status show() const;
    Status hide() const;
    Status focus() const;
    Status minimize() const;
    Status unminimize() const;
    Status set_fullscreen(bool fullscreen) const;
    Status set_title(const std::string& title) const;
    // Asks the window to close, as the user's close button would.
    Status close() const;

    std::optional<bool> is_visible() const;
    std::optional<bool> is_minimized() const;
    std::optional<bool> is_fullscreen() const;
    std::optional<std::string> title() const;
    // The web view's current address.
    std::optional<std::string> url() const;

    // Runs `body` with the window's web view, here on the main thread.
    Status with_webview(const std::function<void(WebKitWebView*)>& body) const;

  private:
    Result<GObjectPtr<GtkWindow>> require_window() const;

    std::string label_;
    std::shared_ptr<WeakRef<GtkWindow>> window_;
    std::shared_ptr<WeakRef<WebKitWebView>> view_;
};

// A page load of one web view, as the page-load handler sees it.
struct PageLoadEvent {
    enum class Kind { Started, Finished };
    Kind kind = Kind::Started;
    std::string url;
};

// An event of one window; a close request may be prevented.
class WindowEvent {
  public:
    enum class Kind { CloseRequested, Destroyed, Focused };
    explicit WindowEvent(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    void prevent_close() { close_prevented_ = true; }
    bool close_prevented() const { return close_prevented_; }

  private:
    Kind kind_;
    bool close_prevented_ = false;
};

}  // namespace vessa
