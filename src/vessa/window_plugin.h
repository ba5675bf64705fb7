#pragma once

#include "vessa/invocation.h"

namespace vessa {

// The window plug-in's page commands ("plugin:window|close", ...), acting on
// the window that holds the calling web view. A call naming another window's
// label is refused; one without a label means the calling window.
CommandHandler window_plugin();

// "Window commands act only on the calling window"
inline constexpr const char* OTHER_WINDOW_TEXT = "Window commands act only on the calling window";

}  // namespace vessa
