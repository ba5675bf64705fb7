#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "startup/startup_config.h"
#include "vessa/application.h"
#include "vessa/context.h"
#include "vessa/shell_open.h"

namespace kezo {

// The program's whole start-up; ends the process from inside the event loop.
[[noreturn]] void run();

// What a harness may add to the start-up of `run_application`.
struct RunHooks {
    std::vector<vessa::WebContextSetup> web_context_setups;
    // Called once the setup hook has run.
    std::function<void(vessa::App&)> on_ready;
    // Replaces real time for the shell's delays.
    std::shared_ptr<vessa::Clock> clock;
    // Opens addresses for the shell plug-in instead of the desktop.
    vessa::UriLauncher uri_launcher;
};

// Start-up from the parsed configuration on: plug-ins, handlers, the
// application and its event loop.
[[noreturn]] void run_application(StartupConfig config, vessa::Context context,
                                  RunHooks hooks = {});

struct BuiltApplication {
    std::unique_ptr<vessa::App> app;
    vessa::RunEventHandler on_run_event;
};

// The application as `run_application` builds it, not yet running.
Result<BuiltApplication> build_application(StartupConfig config, vessa::Context context,
                                           RunHooks hooks);

}  // namespace kezo
