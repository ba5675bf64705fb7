#pragma once

#include <map>
#include <memory>
#include <string>

#include <webkit2/webkit2.h>

#include "vessa/invocation.h"
#include "vessa/permissions.h"
#include "vessa/result.h"

namespace vessa {

// The page bridges of one application: the names its pages speak and its
// bridges by the key of their web view. Every web view of the application
// shares it, since a page opened by another page posts to its opener's
// manager; another application has its own. Main thread only.
class PageBridgeDirectory;
std::shared_ptr<PageBridgeDirectory> make_page_bridge_directory();

struct PageBridgeConfig {
    // The labels of the window holding the web view and of the web view.
    std::string window_label;
    std::string webview_label;
    // Checked at every call; a capability added at run time applies at once.
    std::shared_ptr<const PermissionTables> permissions;
    // Bare command keys.
    CommandHandler app_handler;
    // "plugin:NAME|command" keys, by NAME ("window", "shell", ...).
    std::map<std::string, CommandHandler> plugins;
    // The application's bridges; required.
    std::shared_ptr<PageBridgeDirectory> directory;
};

// Gives the top frame of a web view's pages `window.__VESSA_INTERNALS__`
// (invoke, metadata.currentWindow.label) and carries its calls to native code.
//
// The native message handler lives in a script world of its own with an
// unguessable name, reached only by a top-frame script in that world; the
// page's `invoke` talks to it through the shared DOM with JSON text in custom
// events. Subframes get neither, so nothing in them can call native code of
// their own. A same-origin subframe can still call the top frame's object
// through `window.top`: by the web platform such a frame is the page itself
// and has its trust, so its calls are the top page's. Cross-origin and
// sandboxed frames cannot reach it.
// A page opened by another page runs its opener's scripts and posts to its
// opener's manager, so the manager does not say who called: at every
// committed load the native side hands the web view's own key (and window
// label) to that page's private world, every call carries it, and the call
// is answered as the web view the key belongs to.
// Every call is checked against the permission tables, then handed to the
// plug-in it names or to the app handler, and settles exactly once.
class PageBridge {
  public:
    // Attaches to the web view and its own user-content manager (which no
    // other web view may share). The bridge lives as long as the web view; add
    // it before any other script so page scripts find the IPC object.
    static Status attach(WebKitWebView* web_view, PageBridgeConfig config);
};

}  // namespace vessa
