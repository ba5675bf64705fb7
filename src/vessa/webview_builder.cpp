/*
 * Builds a top-level GTK window around one WebKit view and turns the toolkit's signals into calls
 * on the application. The setters only record choices; build() checks the label, creates the view,
 * attaches the page bridge and scripts, fills the window, registers it and then connects the
 * signals. Each signal goes through a small noexcept callback that finds the shared handler record
 * and runs the real work under guarded(). Once the window is registered and connected, the
 * application is told of it, and only then does loading start and the window appear.
 */
#include "vessa/webview_builder.h"

#include <cmath>
#include <memory>

#include "vessa/application.h"
#include "vessa/guarded.h"
#include "vessa/permissions.h"

namespace vessa {

namespace {

// What the signal handlers of one window and its web view need. Every
// connection, on the window and on the view alike, holds a reference of its
// own, so the record lives until the last of them is gone; it reaches the
// application weakly, as a window may outlive it.
struct ViewHandlers {
    AppHandle app;
    WindowHandle handle;
    // Any of the three handlers may be empty: without this one popups are denied, without
    // `navigation` every navigation goes ahead, and without `title_changed` titles are ignored.
    NewWindowHandler new_window;
    DocumentTitleHandler title_changed;
    NavigationHandler navigation;
};

using SharedHandlers = std::shared_ptr<ViewHandlers>;

// The signal data is a heap-allocated shared pointer, not the record itself, hence the two
// dereferences.
ViewHandlers& handlers_of(gpointer data) {
    return **static_cast<SharedHandlers*>(data);
}

// GLib calls this when a connection's closure goes away, which gives up that connection's single
// reference.
void drop_handlers(gpointer data, GClosure*) noexcept {
    delete static_cast<SharedHandlers*>(data);
}

void connect_handlers(gpointer instance, const char* signal, GCallback callback,
                      const SharedHandlers& handlers) {
    // The copy belongs to the connection. Connecting without drop_handlers would leak it and keep
    // the record alive for good.
    g_signal_connect_data(instance, signal, callback, new SharedHandlers(handlers), &drop_handlers,
                          static_cast<GConnectFlags>(0));
}

// Asks the application's handler for a window to hold the popup. Null tells WebKit that no view
// was made, so the page's request to open a window fails.
GtkWidget* create_popup(WebKitWebView* view, WebKitNavigationAction* action,
                        ViewHandlers& handlers) {
    if (!handlers.new_window) {
        return nullptr;
    }
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // An address that is not a URL never reaches the handler.
    if (uri == nullptr || !g_uri_is_valid(uri, G_URI_FLAGS_NONE, nullptr)) {
        return nullptr;
    }
    PopupFeatures features;
    // The opener travels with its own reference, so the handler can pass it to related_view() when
    // it builds the popup's window.
    features.opener = GObjectPtr<WebKitWebView>::retain(view);
    NewWindowResponse response = handlers.new_window(uri, std::move(features));
    if (response.kind != NewWindowResponse::Kind::Create) {
        return nullptr;
    }
    // WebKit continues the popup in exactly this view, so it has to be the one built for this
    // request. An empty pointer counts as a refusal.
    GObjectPtr<WebKitWebView> created = response.window.webview();
    return created ? GTK_WIDGET(created.get()) : nullptr;
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) noexcept {
    return guarded("Opening a new window", static_cast<GtkWidget*>(nullptr),
                   [&] { return create_popup(view, action, handlers_of(data)); });
}

// Our own pages may start audio from script: a run started with a game
// controller is no gesture to the engine. Every other origin keeps the
// engine's default.
void use_navigation(WebKitPolicyDecision* decision, const std::string& uri) {
    if (!call_origin_of(uri).local) {
        webkit_policy_decision_use(decision);
        return;
    }
    // The constructor returns a new reference, which is adopted here and dropped when the function
    // ends.
    GObjectPtr<WebKitWebsitePolicies> policies = GObjectPtr<WebKitWebsitePolicies>::adopt(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    webkit_policy_decision_use_with_policies(decision, policies.get());
}

// Returns TRUE once the decision has been used or ignored, which ends the signal's handling, and
// FALSE to leave the decision to WebKit.
gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       ViewHandlers& handlers) {
    // New-window and response decisions also arrive here and keep the engine's behaviour. The cast
    // below is valid only for navigation decisions, so this test must come first.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string uri = raw != nullptr ? raw : "";
    // The handler sees an empty string when the request has no address.
    if (handlers.navigation && !handlers.navigation(uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    use_navigation(decision, uri);
    return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) noexcept {
    // Left undecided, the engine applies its own default.
    return guarded("Deciding a navigation", FALSE,
                   [&] { return decide_policy(decision, type, handlers_of(data)); });
}

void report_load(WebKitWebView* view, WebKitLoadEvent load_event, ViewHandlers& handlers) {
    PageLoadEvent event;
    if (load_event == WEBKIT_LOAD_STARTED) {
        event.kind = PageLoadEvent::Kind::Started;
    } else if (load_event == WEBKIT_LOAD_FINISHED) {
        event.kind = PageLoadEvent::Kind::Finished;
    } else {
        // Redirects and commits are not reported, so a listener sees a start and a finish for a
        // load, not each step between.
        return;
    }
    App* app = handlers.app.get();
    if (app == nullptr) {
        return;
    }
    // Read at the moment of the event, so after a redirect the finish may carry another address
    // than the start.
    const char* uri = webkit_web_view_get_uri(view);
    event.url = uri != nullptr ? uri : "";
    app->page_load(handlers.handle, event);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer data) noexcept {
    guarded("A page-load handler", [&] { report_load(view, load_event, handlers_of(data)); });
}

void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) noexcept {
    guarded("A title handler", [&] {
        ViewHandlers& handlers = handlers_of(data);
        // This signal follows the title property, which may be null, for instance before a page
        // has set one; the handler then gets an empty string.
        if (!handlers.title_changed) {
            return;
        }
        const char* title = webkit_web_view_get_title(view);
        handlers.title_changed(handlers.handle, title != nullptr ? title : "");
    });
}

// Runs the application's window-event handler; true when it kept the window open.
bool report_window_event(ViewHandlers& handlers, WindowEvent::Kind kind) {
    // With the application gone nobody can object, so a close request goes ahead.
    App* app = handlers.app.get();
    if (app == nullptr) {
        return false;
    }
    WindowEvent event(kind);
    app->window_event(handlers.handle, event);
    return event.close_prevented();
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) noexcept {
    bool prevented = guarded("A window-event handler", false, [&] {
        return report_window_event(handlers_of(data), WindowEvent::Kind::CloseRequested);
    });
    // TRUE stops GTK from destroying the window, which is its default answer to a close request.
    // The fallback given to guarded() is false, so a handler that throws does not hold the window
    // open.
    return prevented ? TRUE : FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) noexcept {
    guarded("A window-event handler",
            [&] { report_window_event(handlers_of(data), WindowEvent::Kind::Focused); });
    // FALSE lets GTK carry on with its own focus handling.
    return FALSE;
}

void on_window_destroy(GtkWidget*, gpointer data) noexcept {
    guarded("A window-event handler", [&] {
        ViewHandlers& handlers = handlers_of(data);
        App* app = handlers.app.get();
        if (app == nullptr) {
            return;
        }
        // Removal comes before the report, so a handler for Destroyed runs with the label already
        // out of the registry.
        app->windows().remove(handlers.handle.label());
        report_window_event(handlers, WindowEvent::Kind::Destroyed);
    });
}

// Rounds to the nearest whole pixel, halves away from zero: 800.5 becomes 801. A plain cast would
// cut 799.9 down to 799.
int logical(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

// Absolute addresses pass unchanged. "index.html" has no scheme, so it is not valid on its own and
// is resolved against kContentBase.
std::string resolve_start_address(const std::string& address) {
    if (g_uri_is_valid(address.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        return address;
    }
    g_autofree char* resolved =
        g_uri_resolve_relative(kContentBase, address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (resolved == nullptr) {
        // Text that cannot be resolved as a relative reference is appended as it stands, so the
        // caller still gets an address below the base.
        return std::string(kContentBase) + address;
    }
    return resolved;
}

WebviewWindowBuilder::WebviewWindowBuilder(std::string label, std::string start_address)
    : label_(std::move(label)), start_address_(std::move(start_address)) {}

// Like the other setters, this only stores its value and returns the builder for chaining; nothing
// reaches GTK or WebKit before build(). Calling a setter again replaces the earlier value, except
// for scripts, which add up.
WebviewWindowBuilder& WebviewWindowBuilder::title(std::string title) {
    title_ = std::move(title);
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::visible(bool visible) {
    visible_ = visible;
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::user_agent(std::string user_agent) {
    user_agent_ = std::move(user_agent);
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::resizable(bool resizable) {
    resizable_ = resizable;
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::maximized(bool maximized) {
    maximized_ = maximized;
    return *this;
}
// Fractions are kept here and rounded in build().
WebviewWindowBuilder& WebviewWindowBuilder::inner_size(double width, double height) {
    inner_size_ = {width, height};
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::min_inner_size(double width, double height) {
    min_inner_size_ = {width, height};
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::always_on_top(bool on_top) {
    always_on_top_ = on_top;
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::incognito(bool incognito) {
    incognito_ = incognito;
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::initialization_script(std::string source,
                                                                  ScriptFrames frames) {
    // Scripts are added to the page in the order of these calls.
    scripts_.push_back({std::move(source), frames});
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::data_directory(std::string path) {
    // Has an effect only without a related view, like incognito() and proxy_url(): those three
    // choose the web context, which a popup takes from its opener.
    data_directory_ = std::move(path);
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::theme(std::optional<Theme> theme) {
    // build() hands this to the application, so it is not limited to the window being built; an
    // empty value leaves the current theme alone.
    theme_ = theme;
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::decorations(bool decorated) {
    decorations_ = decorated;
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::proxy_url(std::string url) {
    proxy_url_ = std::move(url);
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::position(double x, double y) {
    position_ = {x, y};
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::related_view(GObjectPtr<WebKitWebView> opener) {
    // Setting this makes build() create a popup: it shares the opener's context and start_address_
    // is not loaded.
    related_view_ = std::move(opener);
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::focused(bool focused) {
    focused_ = focused;
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::on_new_window(NewWindowHandler handler) {
    new_window_ = std::move(handler);
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::on_document_title_changed(
    DocumentTitleHandler handler) {
    title_changed_ = std::move(handler);
    return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::on_navigation(NavigationHandler handler) {
    navigation_ = std::move(handler);
    return *this;
}

// Meant to run once per builder, since it moves the handlers out. The failing checks come before
// the signals are connected, so a window that could not be built sends no events through them.
Result<WindowHandle> WebviewWindowBuilder::build(App& app) {
    if (label_.empty()) {
        return failure<WindowHandle>("a window needs a label");
    }
    if (app.window(label_)) {
        return failure<WindowHandle>("a window with label `" + label_ + "` already exists");
    }

    // Every web view has a user-content manager of its own.
    auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());

    // The view takes references of its own to the manager and the settings, so these locals may
    // release theirs when build() returns.
    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    // Lets pages call window.open without a user gesture; whether a window results is then up to
    // the "create" handler.
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    if (user_agent_) {
        webkit_settings_set_user_agent(settings.get(), user_agent_->c_str());
    }

    GtkWidget* view_widget = nullptr;
    // WebKit needs the relation at construction, as a popup shares the context of its opener and
    // has to stay reachable from the opener's script.
    if (related_view_) {
        view_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view",
                                              related_view_.get(), "user-content-manager",
                                              manager.get(), "settings", settings.get(), nullptr));
    } else {
        Result<WebKitWebContext*> context =
            app.web_context(data_directory_, incognito_, proxy_url_);
        // No widget exists yet, so there is nothing to destroy on this path.
        if (!context) {
            return failure<WindowHandle>(context.error());
        }
        view_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.value(),
                                              "user-content-manager", manager.get(), "settings",
                                              settings.get(), nullptr));
    }
    WebKitWebView* view = WEBKIT_WEB_VIEW(view_widget);

    // The page bridge attaches here, before any other script is added.
    app.attach_webview(view, manager.get(), label_);
    for (const Script& script : scripts_) {
        // The manager keeps its own reference, so this one can go at the end of each round.
        // Injection at document start puts these scripts ahead of the page's own.
        g_autoptr(WebKitUserScript) user_script = webkit_user_script_new(
            script.source.c_str(),
            script.frames == ScriptFrames::All ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                               : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager.get(), user_script);
    }

    GtkWidget* window_widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_widget);
    // Ties the window to the application, which GTK keeps running while it has windows.
    gtk_window_set_application(window, app.gtk());
    gtk_window_set_title(window, title_ ? title_->c_str() : "");
    gtk_window_set_resizable(window, resizable_ ? TRUE : FALSE);
    gtk_window_set_keep_above(window, always_on_top_ ? TRUE : FALSE);
    gtk_window_set_decorated(window, decorations_ ? TRUE : FALSE);
    gtk_window_set_focus_on_map(window, focused_ ? TRUE : FALSE);
    if (inner_size_) {
        gtk_window_set_default_size(window, logical(inner_size_->first),
                                    logical(inner_size_->second));
    }
    if (min_inner_size_) {
        // The minimum is set on the view, not the window, so it measures the content without title
        // bar and borders.
        gtk_widget_set_size_request(view_widget, logical(min_inner_size_->first),
                                    logical(min_inner_size_->second));
    }
    if (position_) {
        // Given before the window is shown so that it can open there; the window system may place
        // it elsewhere.
        gtk_window_move(window, logical(position_->first), logical(position_->second));
    }
    if (maximized_) {
        gtk_window_maximize(window);
    }
    if (theme_) {
        app.set_theme(theme_);
    }
    // The container takes over the view's floating reference, so from here destroying the window
    // also lets go of the view.
    gtk_container_add(GTK_CONTAINER(window), view_widget);
    gtk_widget_show(view_widget);

    WindowHandle handle(label_, window, view);
    if (Status added = app.windows().add(handle); !added) {
        // Nothing is connected yet, so this destruction neither reports Destroyed nor removes the
        // label from the registry.
        gtk_widget_destroy(window_widget);
        return failure<WindowHandle>(added.error());
    }

    // All seven connections share this one record. The local pointer is only the first reference
    // and goes when build() returns.
    auto handlers = std::make_shared<ViewHandlers>(
        ViewHandlers{AppHandle(app), handle, std::move(new_window_), std::move(title_changed_),
                     std::move(navigation_)});
    connect_handlers(view, "create", G_CALLBACK(&on_create), handlers);
    connect_handlers(view, "decide-policy", G_CALLBACK(&on_decide_policy), handlers);
    connect_handlers(view, "load-changed", G_CALLBACK(&on_load_changed), handlers);
    connect_handlers(view, "notify::title", G_CALLBACK(&on_title_changed), handlers);
    connect_handlers(window, "delete-event", G_CALLBACK(&on_delete_event), handlers);
    connect_handlers(window, "focus-in-event", G_CALLBACK(&on_focus_in), handlers);
    connect_handlers(window, "destroy", G_CALLBACK(&on_window_destroy), handlers);

    // Comes after registration and connection, and before the load and the showing, so whatever
    // the application does here precedes the first page event of the start address.
    app.window_created(handle);

    // A popup's engine navigates its new view itself; loading here would
    // replace what the opener writes into it.
    if (!related_view_) {
        // Started only now because "load-changed" and "decide-policy" are connected, so the first
        // navigation also passes through the navigation handler.
        webkit_web_view_load_uri(view, resolve_start_address(start_address_).c_str());
    }
    // A hidden window still loads its page; it just is not shown or focused here.
    if (visible_) {
        gtk_widget_show(window_widget);
        // Focus is asked for only after showing, and a window built with focused(false) was also
        // told above not to take it when it is mapped.
        if (focused_) {
            handle.focus();
        }
    }
    return handle;
}

}  // namespace vessa
