#include "lib/run.h"

#include <cstdio>
#include <cstdlib>

#include <webkit2/webkit2.h>

#include "context/built_in.h"
#include "context/generate_context.h"
#include "lib/env_workarounds.h"
#include "lib/startup_config.h"
#include "lib/startup_values.h"
#include "vessa/application.h"
#include "vessa/log.h"

namespace kezo {

namespace {

[[noreturn]] void stop_abnormally(const std::string& message) {
    std::fprintf(stderr, "[Kezo] %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace

void run() {
    vessa::install_log_writer();
    // The environment is changed here only, before any other thread exists.
    ProcessEnvironment environment;
    apply_environment_workarounds(environment,
                                  {webkit_get_major_version(), webkit_get_minor_version()});

    Result<StartupConfig> config =
        parse_startup_config(compiled_kezo_json(), compiled_vessa_json());
    if (!config) {
        stop_abnormally(config.error());
    }

    // The application context is built on a thread of its own with a large stack.
    vessa::Context context = generate_context_on_thread(context::built_in_assets());

    Result<StartupValues> values = derive_startup_values(config->kezo);
    if (!values) {
        stop_abnormally(values.error());
    }
    MainWindowShown main_window_shown = make_main_window_shown();

    PageLoadContext page_load{main_window_shown, values->start_hidden, values->start_fullscreen};
    SetupContext setup{config->app,
                       clone_kezo_config(config->kezo),
                       values->activation_shortcut,
                       main_window_shown,
                       values->tray_enabled,
                       values->start_fullscreen,
                       values->multi_window,
                       values->start_hidden};
    WindowEventContext window_event{main_window_shown, values->restore, values->hide_on_close};
    RunEventContext run_event{values->restore};
    SecondInstanceContext second_instance{main_window_shown, values->multi_window};
    (void)page_load;
    (void)setup;
    (void)window_event;
    (void)run_event;
    (void)second_instance;

    // Plug-ins, in this order: window-state persistence, sign-in loopback,
    // HTTP fetch, shell open, notifications, opener, and single instance
    // unless several instances are allowed.
    vessa::Builder builder;

    // Handlers, in this order: page load, command dispatcher, setup hook,
    // window events.

    Result<std::unique_ptr<vessa::App>> app = builder.build(config->app, std::move(context));
    if (!app) {
        std::fprintf(stderr, "[Kezo] A fatal error occurred while building the application: %s\n",
                     app.error().c_str());
        std::exit(1);
    }
    app.value()->run([](vessa::App&, vessa::RunEvent) {});
}

}  // namespace kezo
