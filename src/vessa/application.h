#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "util/result.h"
#include "vessa/app_config.h"
#include "vessa/context.h"
#include "vessa/gobject_ptr.h"

namespace vessa {

class App;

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
    std::function<kezo::Status(App&)> setup;
};

using SetupHook = std::function<kezo::Status(App&)>;
using RunEventHandler = std::function<void(App&, RunEvent)>;

class Builder {
  public:
    Builder& plugin(Plugin plugin);
    Builder& setup(SetupHook hook);

    // Plug-in names in the order they were registered.
    std::vector<std::string> plugin_names() const;

    kezo::Result<std::unique_ptr<App>> build(AppConfig config, Context context);

  private:
    std::vector<Plugin> plugins_;
    SetupHook setup_;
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

    // Runs the event loop and ends the process with the exit code asked for.
    [[noreturn]] void run(RunEventHandler on_event);

    // Ends the event loop; `run` then exits the process with `code`.
    void exit(int code);

  private:
    friend class Builder;
    App(AppConfig config, Context context, GObjectPtr<GtkApplication> application,
        std::vector<Plugin> plugins, SetupHook setup);

    static void on_startup(GApplication* application, gpointer self);
    static void on_activate(GApplication* application, gpointer self);
    static gboolean on_quit_signal(gpointer self);
    void start() noexcept;

    AppConfig config_;
    Context context_;
    GObjectPtr<GtkApplication> application_;
    std::vector<Plugin> plugins_;
    SetupHook setup_;
    RunEventHandler on_event_;
    int exit_code_ = 0;
    bool started_ = false;
    std::vector<guint> signal_sources_;
};

}  // namespace vessa
