/*
 * Declares the callbacks that build_application wraps in lambdas, each of which captures its own
 * copy of the matching context.
 */
#pragma once

#include <string>
#include <vector>

#include "startup/startup_values.h"
#include "vessa/application.h"
#include "vessa/window.h"

namespace kezo {

// The handlers run() registers with the window shell.
void on_page_load(const PageLoadContext& context, vessa::App& app,
                  const vessa::WindowHandle& webview, const vessa::PageLoadEvent& event);
// The event is not const because the handler calls prevent_close() on it to turn a close into a
// hide.
void on_window_event(const WindowEventContext& context, vessa::App& app,
                     const vessa::WindowHandle& window, vessa::WindowEvent& event);
void on_run_event(const RunEventContext& context, vessa::App& app, vessa::RunEvent event);
// The second launch's arguments and working directory are accepted but not read.
void on_second_instance(const SecondInstanceContext& context, vessa::App& app,
                        const std::vector<std::string>& arguments, const std::string& cwd);

}  // namespace kezo
