#pragma once

#include <string>
#include <vector>

#include "lib/startup_values.h"
#include "util/config.h"
#include "util/result.h"
#include "vessa/application.h"

namespace kezo {

// The origin patterns of the remote start pages ("web" windows) that get the
// native commands: scheme, host, a port other than the default, then "/*".
Result<std::vector<std::string>> remote_ipc_patterns(const KezoConfig& config);

// Runs once when the event loop starts: shared state, theme repair, the main
// window, the colour-scheme listener, the tray and the reveal fallback.
Status setup_app(vessa::App& app, SetupContext context);

}  // namespace kezo
