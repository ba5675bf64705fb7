/*
 * Runs window operations and state questions through weak references, which are turned into usable
 * pointers only for the length of one call. Window methods go through require_window first; a
 * missing window becomes an error status for an operation and an empty optional for a question.
 * The web view is tracked by its own reference, so url and with_webview depend on it alone. Copies
 * of a handle share both references.
 */
#include "vessa/window.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
// Xlib's macro would shadow Status below.
#undef Status
#endif

namespace vessa {

namespace {

const char kWindowGone[] = "the window no longer exists";

// The GDK window exists only once the widget is realized. Before that no state bits are set, so
// minimized and fullscreen both read as false rather than unknown.
GdkWindowState window_state(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk != nullptr ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

guint32 user_time(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    // A build with X11 support can still run on another backend such as Wayland, so the window's
    // type is checked at run time.
    if (gdk != nullptr && GDK_IS_X11_WINDOW(gdk)) {
        // A real timestamp lets the window manager raise us on request
        // instead of treating it as focus stealing.
        return gdk_x11_get_server_time(gdk);
    }
#endif
    (void)window;
    return GDK_CURRENT_TIME;
}

}  // namespace

WindowHandle::WindowHandle(std::string label, GtkWindow* window, WebKitWebView* view)
    : label_(std::move(label)),
      window_(std::make_shared<WeakRef<GtkWindow>>(window)),
      view_(std::make_shared<WeakRef<WebKitWebView>>(view)) {}

bool WindowHandle::alive() const {
    return static_cast<bool>(gtk_window());
}

GObjectPtr<GtkWindow> WindowHandle::gtk_window() const {
    // A default-constructed handle has no reference object at all and behaves like one whose
    // window is gone.
    return window_ ? window_->get() : GObjectPtr<GtkWindow>();
}

GObjectPtr<WebKitWebView> WindowHandle::webview() const {
    return view_ ? view_->get() : GObjectPtr<WebKitWebView>();
}

Result<GObjectPtr<GtkWindow>> WindowHandle::require_window() const {
    GObjectPtr<GtkWindow> window = gtk_window();
    // A window being destroyed can still be referenced, so it is refused here too. alive() makes
    // no such check and may still be true when operations already fail.
    if (!window || gtk_widget_in_destruction(GTK_WIDGET(window.get()))) {
        return failure<GObjectPtr<GtkWindow>>(kWindowGone);
    }
    return window;
}

Status WindowHandle::show() const {
    auto window = require_window();
    if (!window) {
        return failure(window.error());
    }
    gtk_widget_show(GTK_WIDGET(window->get()));
    return success();
}

Status WindowHandle::hide() const {
    auto window = require_window();
    if (!window) {
        return failure(window.error());
    }
    gtk_widget_hide(GTK_WIDGET(window->get()));
    return success();
}

Status WindowHandle::focus() const {
    auto window = require_window();
    if (!window) {
        return failure(window.error());
    }
    gtk_window_present_with_time(window->get(), user_time(window->get()));
    // Keyboard input should reach the page, not just the window. A missing web view does not fail
    // the call, since the window was already presented.
    if (GObjectPtr<WebKitWebView> view = webview()) {
        gtk_widget_grab_focus(GTK_WIDGET(view.get()));
    }
    return success();
}

Status WindowHandle::minimize() const {
    auto window = require_window();
    if (!window) {
        return failure(window.error());
    }
    // This is a request to the window manager; success means it was sent, not that the state has
    // changed.
    gtk_window_iconify(window->get());
    return success();
}

Status WindowHandle::unminimize() const {
    auto window = require_window();
    if (!window) {
        return failure(window.error());
    }
    gtk_window_deiconify(window->get());
    return success();
}

Status WindowHandle::set_fullscreen(bool fullscreen) const {
    auto window = require_window();
    if (!window) {
        return failure(window.error());
    }
    if (fullscreen) {
        gtk_window_fullscreen(window->get());
    } else {
        gtk_window_unfullscreen(window->get());
    }
    return success();
}

Status WindowHandle::set_title(const std::string& title) const {
    auto window = require_window();
    if (!window) {
        return failure(window.error());
    }
    gtk_window_set_title(window->get(), title.c_str());
    return success();
}

Status WindowHandle::close() const {
    auto window = require_window();
    if (!window) {
        return failure(window.error());
    }
    // A window that was never shown has no native window to ask yet.
    gtk_widget_realize(GTK_WIDGET(window->get()));
    // GTK delivers the delete event later from the main loop, so success does not mean the window
    // is closed, and a handler can still refuse.
    gtk_window_close(window->get());
    return success();
}

std::optional<bool> WindowHandle::is_visible() const {
    auto window = require_window();
    if (!window) {
        return std::nullopt;
    }
    // This is the widget's own show/hide flag, so a minimized window still counts as visible.
    return gtk_widget_get_visible(GTK_WIDGET(window->get())) != FALSE;
}

std::optional<bool> WindowHandle::is_minimized() const {
    auto window = require_window();
    if (!window) {
        return std::nullopt;
    }
    return (window_state(window->get()) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

std::optional<bool> WindowHandle::is_fullscreen() const {
    auto window = require_window();
    if (!window) {
        return std::nullopt;
    }
    return (window_state(window->get()) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

std::optional<std::string> WindowHandle::title() const {
    auto window = require_window();
    if (!window) {
        return std::nullopt;
    }
    const char* title = gtk_window_get_title(window->get());
    // A window without a title gives the same empty answer as a window that is gone.
    if (title == nullptr) {
        return std::nullopt;
    }
    return std::string(title);
}

std::optional<std::string> WindowHandle::url() const {
    GObjectPtr<WebKitWebView> view = webview();
    if (!view) {
        return std::nullopt;
    }
    const char* uri = webkit_web_view_get_uri(view.get());
    if (uri == nullptr) {
        return std::nullopt;
    }
    // WebKit owns the returned string, so the caller gets a copy that outlives later navigation.
    return std::string(uri);
}

Status WindowHandle::with_webview(const std::function<void(WebKitWebView*)>& body) const {
    GObjectPtr<WebKitWebView> view = webview();
    if (!view) {
        return failure("the web view no longer exists");
    }
    // The body runs before this call returns, and the local reference keeps the view alive only
    // until then; a body that stores the pointer needs its own reference.
    body(view.get());
    return success();
}

}  // namespace vessa
