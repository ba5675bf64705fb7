/*
 * Carries the program from an untouched process to a running event loop. run() adjusts the
 * environment, parses the compiled-in configuration and builds the context; run_application then
 * has build_application wire everything together and enters the loop. Errors in building travel
 * back as a Result, so only run_application decides to exit. The settings derived from the
 * configuration are copied into one context per handler, and those contexts share a single
 * main_window_shown flag.
 */
#include "startup/run.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <webkit2/webkit2.h>

#include "app/invoke/app_command_host.h"
#include "app/window/life_cycle.h"
#include "context/built_in.h"
#include "context/generate_context.h"
#include "startup/env_workarounds.h"
#include "startup/handlers.h"
#include "startup/setup.h"
#include "startup/startup_config.h"
#include "startup/startup_values.h"
#include "startup/tray.h"
#include "util/stop.h"
#include "vessa/application.h"
#include "vessa/log.h"
#include "vessa/shell_open.h"
#include "vessa/single_instance.h"
#include "vessa/window_state.h"

namespace kezo {

void run() {
    vessa::install_log_writer(kLogPrefix);
    // The environment is changed here only, before any other thread exists.
    ProcessEnvironment environment;
    // Has to come before any GTK or WebKit start-up, because such variables are read when the
    // libraries initialise. The two version calls only return numbers and need no initialisation.
    apply_environment_workarounds(environment,
                                  {webkit_get_major_version(), webkit_get_minor_version()});

    Result<StartupConfig> config =
        parse_startup_config(compiled_kezo_json(), compiled_vessa_json());
    // The code below uses config without another check, so it relies on stop_abnormally not
    // returning.
    if (!config) {
        stop_abnormally(config.error());
    }
    // An empty script leaves user_script as the configuration reader left it.
    if (!compiled_user_script().empty()) {
        config->kezo.user_script = std::string(compiled_user_script());
    }

    // The application context is built on a thread of its own with a large stack.
    vessa::Context context = generate_context_on_thread(context::built_in_assets());

    run_application(std::move(config).value(), std::move(context));
}

// Declared [[noreturn]]: a failed build exits with status 1, and otherwise the process ends from
// within the event loop.
void run_application(StartupConfig config, vessa::Context context, RunHooks hooks) {
    Result<BuiltApplication> built =
        build_application(std::move(config), std::move(context), std::move(hooks));
    if (!built) {
        std::fprintf(stderr, "[Kezo] A fatal error occurred while building the application: %s\n",
                     built.error().c_str());
        std::exit(1);
    }
    built->app->run(std::move(built->on_run_event));
}

// Does everything short of running the loop, so a caller can get hold of the application first.
// Derived values come first, then the handler contexts, then the registrations on the builder, and
// last the build itself.
Result<BuiltApplication> build_application(StartupConfig startup, vessa::Context context,
                                           RunHooks hooks) {
    Result<StartupConfig> config(std::move(startup));
    Result<StartupValues> values = derive_startup_values(config->kezo);
    if (!values) {
        return failure<BuiltApplication>(values.error());
    }
    // Has to run before the contexts below are filled, because they copy tray_enabled and
    // start_hidden. A later change to values would not reach them.
    drop_tray_without_library(values.value());
    // One flag for the page-load, setup, window-event and second-instance contexts, so a reveal or
    // hide noted by one handler is seen by the others.
    MainWindowShown main_window_shown = make_main_window_shown();

    PageLoadContext page_load{main_window_shown, values->start_hidden, values->start_fullscreen};
    // Filled by position. The last four values are all bool, so reordering the fields of
    // SetupContext would swap settings without a compile error. The shell configuration is copied,
    // not moved, as the build call below still needs it.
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

    // Plug-ins, in this order: window-state persistence, shell open (its
    // page command and link script), and single instance unless several
    // instances are allowed. Notifications, the launcher badge and the file
    // manager are reached by the page commands themselves.
    vessa::Builder builder;
    vessa::WindowStateOptions window_state;
    // A fullscreen start tracks only the fullscreen state. Otherwise size, position, maximized
    // state and decorations are tracked and fullscreen is left out, so a session left in
    // fullscreen does not force the next one into it.
    window_state.flags = values->start_fullscreen
                             ? vessa::kStateFullscreen
                             : vessa::kStateSize | vessa::kStatePosition | vessa::kStateMaximized |
                                   vessa::kStateDecorations;
    window_state.filter = &is_window_state_tracked;
    builder.plugin(vessa::window_state_plugin(std::move(window_state)));
    // Without a launcher from the hooks the plug-in is created with its own default.
    builder.plugin(hooks.uri_launcher ? vessa::shell_open_plugin(hooks.uri_launcher)
                                      : vessa::shell_open_plugin());
    // With multi_instance on, the plug-in is left out, so on_second_instance is never called and
    // each launch runs on its own.
    if (!values->multi_instance) {
        builder.plugin(vessa::single_instance_plugin(
            [second_instance](vessa::App& app, const std::vector<std::string>& arguments,
                              const std::string& cwd) {
                on_second_instance(second_instance, app, arguments, cwd);
            }));
    }

    // Handlers, in this order: page load, command dispatcher (page calls that
    // the context's permission tables allow), setup hook, window events.
    builder.on_page_load([page_load](vessa::App& app, const vessa::WindowHandle& webview,
                                     const vessa::PageLoadEvent& event) {
        on_page_load(page_load, app, webview, event);
    });
    builder.invoke_handler(&app_invoke_handler);
    if (hooks.clock) {
        builder.clock(hooks.clock);
    }
    // The lambda is mutable because it moves its context into setup_app. After that call the
    // context is spent, so the hook is good for one run.
    builder.setup([setup = std::move(setup)](vessa::App& app) mutable {
        return setup_app(app, std::move(setup));
    });
    builder.on_window_event([window_event](vessa::App& app, const vessa::WindowHandle& window,
                                           vessa::WindowEvent& event) {
        on_window_event(window_event, app, window, event);
    });
    for (vessa::WebContextSetup& context_setup : hooks.web_context_setups) {
        builder.web_context_setup(std::move(context_setup));
    }

    Result<std::unique_ptr<vessa::App>> app = builder.build(config->app, std::move(context));
    if (!app) {
        return failure<BuiltApplication>(app.error());
    }
    BuiltApplication built;
    built.app = std::move(app).value();
    // Takes over on_ready from the hooks and holds its own copy of the run-event context, since
    // both must outlive this function.
    built.on_run_event = [run_event, on_ready = std::move(hooks.on_ready)](vessa::App& app,
                                                                           vessa::RunEvent event) {
        on_run_event(run_event, app, event);
        // The program's own handler has already run at this point, and an empty on_ready is
        // skipped.
        if (event == vessa::RunEvent::Ready && on_ready) {
            on_ready(app);
        }
    };
    return built;
}

}  // namespace kezo
