#pragma once

#include "startup/startup_values.h"
#include "util/config.h"
#include "util/result.h"
#include "vessa/application.h"

namespace kezo {

// Runs once when the event loop starts: native commands for remote start
// pages, shared state, theme repair, the main window, the colour-scheme
// listener, the tray, the activation shortcut and the reveal fallback.
Status setup_app(vessa::App& app, SetupContext context);

}  // namespace kezo
