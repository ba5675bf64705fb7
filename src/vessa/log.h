#pragma once

#include <glib.h>

namespace vessa {

// What every line this process writes to standard error begins with. The
// program sets it through its configuration; empty until then.
void set_log_prefix(const char* prefix);
const char* log_prefix();

// One line on standard error: the prefix, then the formatted text.
void log_line(const char* format, ...) G_GNUC_PRINTF(1, 2);

// Routes GLib, GTK and WebKit log messages of this process to standard error,
// each line with the prefix.
void install_log_writer(const char* prefix);

}  // namespace vessa
