#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "vessa/app_config.h"
#include "vessa/clock.h"
#include "vessa/context.h"
#include "vessa/gobject_ptr.h"
#include "vessa/invocation.h"
#include "vessa/log.h"
#include "vessa/permissions.h"
#include "vessa/registry.h"
#include "vessa/result.h"
#include "vessa/window.h"

namespace vessa {

class App;
class PageBridgeDirectory;

enum class RunEvent {
    // The event loop has started and the setup hook has run.
    Ready,
    // Something asked the application to end (a signal, the last window going).
    ExitRequested,
    // The event loop has ended; the process ends right after.
    Exit,
};

// A plug-in: a named piece of the window shell set up once the application starts.
struct Plugin {
    std::string name;
    std::function<Status(App&)> setup;
    // Runs before the application registers on the session bus (uniqueness
    // is decided there); optional.
    std::function<Status(App&)> prepare;
    // The plug-in's page commands ("plugin:NAME|command"); optional.
    CommandHandler commands;
    // Runs at document start in the top frame of every page, after the page
    // bridge and before the application's own page scripts; optional.
    std::string page_script;
};

using SetupHook = std::function<Status(App&)>;
using RunEventHandler = std::function<void(App&, RunEvent)>;
using PageLoadHandler = std::function<void(App&, const WindowHandle&, const PageLoadEvent&)>;
using WindowEventHandler = std::function<void(App&, const WindowHandle&, WindowEvent&)>;
using WebContextSetup = std::function<void(WebKitWebContext*)>;
// Makes the application's command handler once the application exists.
using CommandHandlerFactory = std::function<CommandHandler(App&)>;
// Called for every web view the shell makes, popups included, with its own
// user-content manager, before its first page loads.
using WebviewAttacher =
    std::function<void(App&, WebKitWebView*, WebKitUserContentManager*, const std::string& label)>;
using WindowListener = std::function<void(App&, const WindowHandle&)>;
using ExitListener = std::function<void(App&)>;

class Builder {
  public:
    Builder& plugin(Plugin plugin);
    Builder& setup(SetupHook hook);
    Builder& on_page_load(PageLoadHandler handler);
    Builder& on_window_event(WindowEventHandler handler);
    // Runs on every web context the shell makes (custom schemes go here).
    Builder& web_context_setup(WebContextSetup setup);
    // The page bridge: calls from pages are checked against the context's
    // permission tables and the application's commands handed to `handler`.
    Builder& invoke_handler(CommandHandler handler);
    Builder& invoke_handler(CommandHandlerFactory make_handler);
    // Where the shell's delays and times come from; real time when not set.
    Builder& clock(std::shared_ptr<Clock> clock);

    Result<std::unique_ptr<App>> build(AppConfig config, Context context);

  private:
    std::vector<Plugin> plugins_;
    SetupHook setup_;
    PageLoadHandler page_load_;
    WindowEventHandler window_event_;
    std::vector<WebContextSetup> web_context_setups_;
    CommandHandler invoke_handler_;
    CommandHandlerFactory make_invoke_handler_;
    std::shared_ptr<Clock> clock_;
};

class App {
  public:
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const AppConfig& config() const { return config_; }
    // The generated application context, for the application's whole life.
    const Context& context() const { return context_; }
    GtkApplication* gtk() const { return application_.get(); }
    // The one source of the shell's delays and times.
    const std::shared_ptr<Clock>& clock() const { return clock_; }

    // Runs the event loop and ends the process with the exit code asked for.
    [[noreturn]] void run(RunEventHandler on_event);

    // Ends the event loop; `run` then exits the process with `code`.
    void exit(int code);

    // Grants a capability at run time; pages calling from then on are checked
    // against it too.
    Status add_capability(const Capability& capability);

    // Windows by label.
    Registry& windows() { return registry_; }
    std::optional<WindowHandle> window(const std::string& label) const {
        return registry_.find(label);
    }

    // Application-managed state, one record per type.
    template <typename T>
    void manage(std::shared_ptr<T> state) {
        states_[std::type_index(typeid(T))] = std::move(state);
    }
    template <typename T>
    std::shared_ptr<T> try_state() const {
        auto found = states_.find(std::type_index(typeid(T)));
        return found == states_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
    }
    // The record of type T, made and managed here when there is none yet.
    template <typename T>
    std::shared_ptr<T> managed() {
        std::shared_ptr<T> found = try_state<T>();
        if (!found) {
            found = std::make_shared<T>();
            manage(found);
        }
        return found;
    }
    // Asking for state that was never registered is a programming error.
    template <typename T>
    T& state() const {
        std::shared_ptr<T> found = try_state<T>();
        if (!found) {
            log_line("state of type %s was asked for before it was managed", typeid(T).name());
            std::abort();
        }
        return *found;
    }

    // The theme of every window; safe to call from any thread.
    void set_theme(std::optional<Theme> theme);
    std::optional<Theme> theme() const { return theme_; }

    // Runs `task` on the main thread; safe from any thread.
    void post(std::function<void()> task);

    // The web context for a data folder (empty with `incognito`), made once
    // and shared by every window that asks for the same one.
    Result<WebKitWebContext*> web_context(const std::string& data_dir, bool incognito,
                                          const std::string& proxy_url);

    // Trays by identifier; the tray facility adds them (one of the same
    // identifier goes).
    void add_tray(const std::string& id, std::shared_ptr<void> tray) {
        trays_[id] = std::move(tray);
    }
    bool remove_tray(const std::string& id) { return trays_.erase(id) > 0; }

    void add_webview_attacher(WebviewAttacher attacher);
    void add_window_listener(WindowListener listener);
    void add_exit_listener(ExitListener listener);

    // Called by the window builder.
    void attach_webview(WebKitWebView* view, WebKitUserContentManager* manager,
                        const std::string& label);
    void window_created(const WindowHandle& window);
    void page_load(const WindowHandle& window, const PageLoadEvent& event);
    void window_event(const WindowHandle& window, WindowEvent& event);

  private:
    friend class Builder;
    App(AppConfig config, Context context, GObjectPtr<GtkApplication> application,
        std::vector<Plugin> plugins, SetupHook setup);
    void apply_theme(std::optional<Theme> theme);
    void run_exit_listeners();

    static void on_startup(GApplication* application, gpointer self) noexcept;
    static void on_activate(GApplication* application, gpointer self) noexcept;
    static gboolean on_quit_signal(gpointer self) noexcept;
    void start();
    void attach_page_bridge(WebKitWebView* view, WebKitUserContentManager* manager,
                            const std::string& label);

    AppConfig config_;
    std::shared_ptr<Clock> clock_;
    Context context_;
    GObjectPtr<GtkApplication> application_;
    std::vector<Plugin> plugins_;
    SetupHook setup_;
    RunEventHandler on_event_;
    int exit_code_ = 0;
    bool started_ = false;
    bool exit_listeners_ran_ = false;
    std::vector<guint> signal_sources_;
    PageLoadHandler page_load_;
    WindowEventHandler window_event_;
    std::vector<WebContextSetup> web_context_setups_;
    CommandHandler invoke_handler_;
    std::vector<WebviewAttacher> webview_attachers_;
    std::vector<WindowListener> window_listeners_;
    std::vector<ExitListener> exit_listeners_;
    Registry registry_;
    std::map<std::type_index, std::shared_ptr<void>> states_;
    // The page bridges of this application's web views.
    std::shared_ptr<PageBridgeDirectory> bridges_;
    std::map<std::string, GObjectPtr<WebKitWebContext>> web_contexts_;
    std::map<std::string, std::shared_ptr<void>> trays_;
    std::optional<Theme> theme_;
    std::optional<bool> desktop_prefers_dark_;
};

// A handle on an application that holds it only weakly, for signal handlers
// and closures that GLib may call after the App is gone: `get` then gives
// nothing, so a late signal does nothing. It reaches the App through a weak
// reference on its GTK application, which outlives the App whenever a window
// or another holder keeps a reference of its own. Main thread only.
class AppHandle {
  public:
    AppHandle() = default;
    explicit AppHandle(App& app);

    // The application while it lives, else nullptr.
    App* get() const;

  private:
    std::shared_ptr<WeakRef<GtkApplication>> application_;
};

}  // namespace vessa
