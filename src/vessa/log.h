#pragma once

namespace vessa {

// Routes GLib, GTK and WebKit log messages of this process to standard error
// with the "[Kezo] " prefix that every line there carries.
void install_log_writer();

}  // namespace vessa
