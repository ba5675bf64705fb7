#pragma once

#include "vessa/asset_table.h"
#include "vessa/context.h"

namespace kezo {

// Builds the application context on a thread of its own with an 8 MiB stack
// and waits for it. Stops the program when that thread cannot be made.
vessa::Context generate_context_on_thread(vessa::AssetTable assets);

// What that thread runs.
vessa::Context context_creation_thread_body(vessa::AssetTable assets);

// The context of this build around `assets`.
vessa::Context generate_context(vessa::AssetTable assets);

// The application configuration this build carries, tray block included.
vessa::AppConfig app_config_literal();

}  // namespace kezo
