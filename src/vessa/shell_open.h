#pragma once

#include <functional>
#include <optional>
#include <string>

#include "vessa/application.h"
#include "vessa/invocation.h"
#include "vessa/result.h"

namespace vessa {

// Only absolute http, https, mailto and tel addresses may be handed to the
// desktop, and never with a program of the page's choosing.
Status check_shell_open_target(const std::string& path, const std::optional<std::string>& with);

// Hands an address to the desktop's default handler and answers the call.
using UriLauncher = std::function<void(const std::string& uri, Responder responder)>;

// The default launcher: the desktop's handler for the address's scheme.
UriLauncher default_uri_launcher();

// The shell plug-in's page command "plugin:shell|open" ({path, with}).
CommandHandler shell_plugin(UriLauncher launcher = default_uri_launcher());

// The shell plug-in's page script (top frame, before the page's own scripts):
// a click that reaches the body on a link still targeted "_blank" with a web,
// mail or phone address opens it with the desktop's handler, whether or not
// the page handled the click.
const char* shell_plugin_page_script();

// The shell plug-in as the application registers it: the command and its page script.
Plugin shell_open_plugin(UriLauncher launcher = default_uri_launcher());

}  // namespace vessa
