/*
 * Builds and runs an application on GTK. A Builder collects plug-ins and hooks and moves them into
 * an App; App::run prepares the plug-ins, enters the main loop, whose startup signal leads to
 * start, and finally ends the process with the exit code. In between, the App creates and caches
 * web contexts, connects web views to commands and page scripts, and passes page and window events
 * to the registered handlers. An AppHandle finds the App through a pointer kept on the
 * GtkApplication for as long as the App exists.
 */
#include "vessa/application.h"

#include <cstdio>
#include <cstdlib>

#include <glib-unix.h>

#include "vessa/guarded.h"
#include "vessa/log.h"
#include "vessa/page_bridge.h"
#include "vessa/page_protocol.h"
#include "vessa/timers.h"
#include "vessa/window_plugin.h"

namespace vessa {

namespace {

// Names the App on its GTK application from the App's start to its end.
GQuark app_quark() {
    return g_quark_from_static_string("vessa-app");
}

}  // namespace

// The reference is weak, so a handle does not keep the application alive.
AppHandle::AppHandle(App& app)
    : application_(std::make_shared<WeakRef<GtkApplication>>(app.gtk())) {}

// Gives null when the handle holds nothing, when the GTK application is gone, or when the App was
// destroyed before it. The result is a plain pointer that does not extend the App's life.
App* AppHandle::get() const {
    if (!application_) {
        return nullptr;
    }
    GObjectPtr<GtkApplication> application = application_->get();
    if (!application) {
        return nullptr;
    }
    return static_cast<App*>(g_object_get_qdata(G_OBJECT(application.get()), app_quark()));
}

// Plug-ins are prepared, set up and given their page scripts in the order they are added here.
Builder& Builder::plugin(Plugin plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

// There is one setup hook; a second call replaces the first.
Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Builder& Builder::clock(std::shared_ptr<Clock> clock) {
    clock_ = std::move(clock);
    return *this;
}

Builder& Builder::on_page_load(PageLoadHandler handler) {
    page_load_ = std::move(handler);
    return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
    window_event_ = std::move(handler);
    return *this;
}

// These add up, unlike the single handlers, and run in the order added on each newly created web
// context.
Builder& Builder::web_context_setup(WebContextSetup setup) {
    web_context_setups_.push_back(std::move(setup));
    return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
    invoke_handler_ = std::move(handler);
    return *this;
}

// For handlers that need the App itself: build calls the factory once the App exists and prefers
// it to a plain handler when both are set.
Builder& Builder::invoke_handler(CommandHandlerFactory make_handler) {
    make_invoke_handler_ = std::move(make_handler);
    return *this;
}

// A successful build moves the collected parts out, so one Builder serves for one App.
Result<std::unique_ptr<App>> Builder::build(AppConfig config, Context context) {
    if (!g_application_id_is_valid(config.identifier.c_str())) {
        return failure<std::unique_ptr<App>>("invalid application identifier `" +
                                             config.identifier + "`");
    }
    set_log_prefix(config.log_prefix.c_str());
    // Uniqueness is the single-instance plug-in's business; without it every
    // launch is a process of its own.
    auto application = GObjectPtr<GtkApplication>::adopt(
        gtk_application_new(config.identifier.c_str(), G_APPLICATION_NON_UNIQUE));
    if (!application) {
        return failure<std::unique_ptr<App>>("the GTK application could not be created");
    }
    std::unique_ptr<App> app(new App(std::move(config), std::move(context), std::move(application),
                                     std::move(plugins_), std::move(setup_)));
    app->page_load_ = std::move(page_load_);
    app->clock_ = clock_ ? std::move(clock_) : main_loop_clock();
    app->window_event_ = std::move(window_event_);
    app->web_context_setups_ = std::move(web_context_setups_);
    // Assigned last, so that the factory sees an App whose other handlers and clock are in place.
    app->invoke_handler_ =
        make_invoke_handler_ ? make_invoke_handler_(*app) : std::move(invoke_handler_);
    return app;
}

App::App(AppConfig config, Context context, GObjectPtr<GtkApplication> application,
         std::vector<Plugin> plugins, SetupHook setup)
    : config_(std::move(config)),
      context_(std::move(context)),
      application_(std::move(application)),
      plugins_(std::move(plugins)),
      setup_(std::move(setup)),
      bridges_(make_page_bridge_directory()) {
    // The GTK application now holds this address here and in both signal connections, so the App
    // must not move in memory; the destructor takes all three back.
    g_object_set_qdata(G_OBJECT(application_.get()), app_quark(), this);
    g_signal_connect(application_.get(), "startup", G_CALLBACK(&App::on_startup), this);
    g_signal_connect(application_.get(), "activate", G_CALLBACK(&App::on_activate), this);
}

App::~App() {
    // From here on, handles on this App give nothing.
    g_object_set_qdata(G_OBJECT(application_.get()), app_quark(), nullptr);
    // The signal sources carry a plain pointer to this App and would otherwise still fire after
    // its end.
    for (guint source : signal_sources_) {
        g_source_remove(source);
    }
    g_signal_handlers_disconnect_by_data(application_.get(), this);
}

// Called from C code, which no exception may cross. A start that fails through a Status has
// already called exit itself and still counts as started here.
void App::on_startup(GApplication*, gpointer self) noexcept {
    App* app = static_cast<App*>(self);
    // A start that threw leaves nothing to run: end rather than wait forever.
    bool started = guarded("Starting the application", false, [app] {
        app->start();
        return true;
    });
    if (!started) {
        app->exit(1);
    }
}

// Nothing happens on activation, but GApplication logs a warning when the signal has no handler.
void App::on_activate(GApplication*, gpointer) noexcept {}

// GLib runs this from the main loop and not inside the signal handler proper, so ordinary code may
// be called. The event handler is told first but cannot stop the exit.
gboolean App::on_quit_signal(gpointer self) noexcept {
    App* app = static_cast<App*>(self);
    if (app->on_event_) {
        guarded("Handling a quit signal", [app] { app->on_event_(*app, RunEvent::ExitRequested); });
    }
    app->exit(0);
    // Keeping the source lets a second signal through and leaves its id valid for the destructor
    // to remove.
    return G_SOURCE_CONTINUE;
}

// Sets up the plug-ins, then runs the setup hook, then reports Ready. The first failing Status
// ends the sequence with exit code 1, and Ready is not sent.
void App::start() {
    if (started_) {
        return;
    }
    // Set before any plug-in runs because run() also reads it: once a start has begun, exit
    // listeners are due even if it fails.
    started_ = true;
    // Held while plug-ins and the setup hook run; afterwards the application
    // lives as long as it has windows.
    g_application_hold(G_APPLICATION(application_.get()));
    signal_sources_.push_back(g_unix_signal_add(SIGTERM, &App::on_quit_signal, this));
    signal_sources_.push_back(g_unix_signal_add(SIGINT, &App::on_quit_signal, this));
    for (Plugin& plugin : plugins_) {
        Status status = plugin.setup ? plugin.setup(*this) : success();
        if (!status) {
            log_line("Failed to set up the %s plug-in: %s", plugin.name.c_str(),
                     status.error().c_str());
            // The hold is not released on this path; quitting ends the main loop whatever holds
            // remain.
            exit(1);
            return;
        }
    }
    if (setup_) {
        Status status = setup_(*this);
        if (!status) {
            log_line("Setup failed: %s", status.error().c_str());
            exit(1);
            return;
        }
    }
    g_application_release(G_APPLICATION(application_.get()));
    if (on_event_) {
        on_event_(*this, RunEvent::Ready);
    }
}

// Listeners must be registered before this runs: adding one from inside a listener could
// reallocate the vector being walked.
void App::run_exit_listeners() {
    // One that throws must not keep the others, or the exit, from happening.
    for (ExitListener& listener : exit_listeners_) {
        guarded("An exit listener", [&] { listener(*this); });
    }
}

// May be called repeatedly: the last code is kept, and the listeners run once. The flag is set
// before they run, so a listener that calls exit does not start them again. This only asks the
// main loop to stop; run() ends the process.
void App::exit(int code) {
    exit_code_ = code;
    if (!exit_listeners_ran_) {
        exit_listeners_ran_ = true;
        run_exit_listeners();
    }
    g_application_quit(G_APPLICATION(application_.get()));
}

// Does not return: each path ends in std::exit, which does not unwind the caller's stack, so local
// objects there are not destroyed.
void App::run(RunEventHandler on_event) {
    on_event_ = std::move(on_event);
    for (Plugin& plugin : plugins_) {
        if (!plugin.prepare) {
            continue;
        }
        // The main loop has not begun and nothing has been started, so a failure here ends the
        // process directly, without exit listeners.
        Status status = plugin.prepare(*this);
        if (!status) {
            log_line("Failed to prepare the %s plug-in: %s", plugin.name.c_str(),
                     status.error().c_str());
            std::fflush(stderr);
            std::exit(1);
        }
    }
    // argv needs writable text, hence the copy. GTK receives just the program name and does not
    // see the real command line.
    std::string program = config_.main_binary_name;
    char* argv[] = {program.data(), nullptr};
    int status = g_application_run(G_APPLICATION(application_.get()), 1, argv);
    // A non-zero code given to exit wins over the main loop's own status.
    if (exit_code_ == 0) {
        // A second launch ends with what the first instance answered.
        exit_code_ = status;
    }
    // Closing the last window ends the loop without a call to exit, so the listeners get their
    // turn here. A launch that never reached start skips them.
    if (started_ && !exit_listeners_ran_) {
        exit_listeners_ran_ = true;
        run_exit_listeners();
    }
    if (on_event_) {
        on_event_(*this, RunEvent::Exit);
    }
    std::fflush(stderr);
    std::exit(exit_code_);
}

void App::post(std::function<void()> task) {
    run_on_main(std::move(task));
}

// GTK settings belong to the main thread, which owns the default context while the loop runs.
// Other threads queue the change; the task holds a plain pointer, so the App must still exist when
// it runs.
void App::set_theme(std::optional<Theme> theme) {
    if (g_main_context_is_owner(g_main_context_default())) {
        apply_theme(theme);
        return;
    }
    post([this, theme] { apply_theme(theme); });
}

void App::apply_theme(std::optional<Theme> theme) {
    // There are no default settings without a display; the request is then dropped and theme_
    // stays as it was.
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) {
        return;
    }
    // The desktop's preference has to be read before the first write below, which overwrites the
    // same property. On a dark desktop, choosing Light and then no theme therefore returns to
    // dark.
    if (!desktop_prefers_dark_) {
        gboolean dark = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
        desktop_prefers_dark_ = dark != FALSE;
    }
    theme_ = theme;
    bool dark = theme ? *theme == Theme::Dark : *desktop_prefers_dark_;
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

// Equal storage and proxy give the same context, so views created with them share cookies and
// cache. The App keeps the reference; callers borrow the pointer and must not release it.
Result<WebKitWebContext*> App::web_context(const std::string& data_dir, bool incognito,
                                           const std::string& proxy_url) {
    // Incognito ignores the folder, so incognito views with the same proxy share one ephemeral
    // context. Folder "/d" without a proxy gives "dir:/d" followed by a line break.
    std::string key = (incognito ? std::string("ephemeral") : "dir:" + data_dir) + "\n" + proxy_url;
    if (auto found = web_contexts_.find(key); found != web_contexts_.end()) {
        return found->second.get();
    }
    GObjectPtr<WebKitWebsiteDataManager> manager;
    if (incognito) {
        manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
            webkit_website_data_manager_new_ephemeral());
    } else {
        if (data_dir.empty()) {
            return failure<WebKitWebContext*>("a web view needs a data folder");
        }
        std::string cache_dir = data_dir + "/cache";
        manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
            webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                            "base-cache-directory", cache_dir.c_str(), nullptr));
    }
    if (!manager) {
        return failure<WebKitWebContext*>("the web data manager could not be created");
    }
    if (!proxy_url.empty()) {
        g_autoptr(WebKitNetworkProxySettings) proxy =
            webkit_network_proxy_settings_new(proxy_url.c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(
            manager.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    }
    auto context = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
    // An ephemeral context keeps its cookies in memory, so only a folder-backed one gets a cookie
    // file.
    if (!incognito) {
        std::string cookies = data_dir + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(
            webkit_web_context_get_cookie_manager(context.get()), cookies.c_str(),
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    if (context_.assets) {
        register_page_protocol(context.get(), context_.assets);
    }
    // Runs once per context and not per web view, since a cached context has already returned
    // above.
    for (WebContextSetup& setup : web_context_setups_) {
        setup(context.get());
    }
    // Taken before the owning pointer is moved into the map.
    WebKitWebContext* raw = context.get();
    web_contexts_.emplace(std::move(key), std::move(context));
    return raw;
}

void App::add_webview_attacher(WebviewAttacher attacher) {
    webview_attachers_.push_back(std::move(attacher));
}

void App::add_window_listener(WindowListener listener) {
    window_listeners_.push_back(std::move(listener));
}

void App::add_exit_listener(ExitListener listener) {
    exit_listeners_.push_back(std::move(listener));
}

Status App::add_capability(const Capability& capability) {
    if (!context_.permission_tables) {
        return failure("the application has no permission tables");
    }
    return context_.permission_tables->add_capability(capability);
}

void App::attach_webview(WebKitWebView* view, WebKitUserContentManager* manager,
                         const std::string& label) {
    // Without permission tables a view gets neither the bridge nor the plug-ins' page scripts; the
    // attachers run either way, after the bridge.
    if (context_.permission_tables) {
        attach_page_bridge(view, manager, label);
    }
    for (WebviewAttacher& attacher : webview_attachers_) {
        attacher(*this, view, manager, label);
    }
}

void App::attach_page_bridge(WebKitWebView* view, WebKitUserContentManager* manager,
                             const std::string& label) {
    PageBridgeConfig bridge;
    bridge.window_label = label;
    bridge.webview_label = label;
    bridge.permissions = context_.permission_tables;
    bridge.directory = bridges_;
    // Without a dispatcher every application command is unknown.
    bridge.app_handler = invoke_handler_ ? invoke_handler_ : [](Invocation&) { return false; };
    // Entered before the loop, so a plug-in named "window" that has commands replaces the built-in
    // one.
    bridge.plugins["window"] = window_plugin();
    for (const Plugin& plugin : plugins_) {
        if (plugin.commands) {
            bridge.plugins[plugin.name] = plugin.commands;
        }
    }
    if (Status attached = PageBridge::attach(view, std::move(bridge)); !attached) {
        log_line("The page bridge could not attach to %s: %s", label.c_str(),
                 attached.error().c_str());
        // The page scripts are skipped as well, because they rely on the IPC object that the
        // bridge provides.
        return;
    }
    // The plug-ins' page scripts find the IPC object and run before the
    // application's own scripts, which the window builder adds next.
    for (const Plugin& plugin : plugins_) {
        if (plugin.page_script.empty()) {
            continue;
        }
        // Injected at document start, ahead of the page's own scripts, and not into embedded
        // frames. The manager takes its own reference, so the local one can be released.
        g_autoptr(WebKitUserScript) script =
            webkit_user_script_new(plugin.page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
    }
}

// A listener added later is not told about windows that already exist.
void App::window_created(const WindowHandle& window) {
    for (WindowListener& listener : window_listeners_) {
        listener(*this, window);
    }
}

void App::page_load(const WindowHandle& window, const PageLoadEvent& event) {
    if (page_load_) {
        page_load_(*this, window, event);
    }
}

// The event is passed on by mutable reference, so changes the handler makes reach the caller.
void App::window_event(const WindowHandle& window, WindowEvent& event) {
    if (window_event_) {
        window_event_(*this, window, event);
    }
}

}  // namespace vessa
