#pragma once

#include <optional>
#include <string>

#include "util/config.h"
#include "util/result.h"
#include "vessa/app_config.h"
#include "vessa/application.h"

namespace kezo {

// The user's data folder joined with the application identifier.
Result<std::string> app_data_dir(const vessa::AppConfig& config);

// An http or https address fit to be stored: no user name or password.
std::optional<std::string> storable_last_url(const std::string& address);
// The stored text as an address to restore, if it is an http or https one.
std::optional<std::string> parse_last_url(const std::string& text);

// Remembers the main window's address in "last-url.txt" (http and https only).
void save_last_url(vessa::App& app);
// Reads it back at start-up, after removing what a killed save left beside it.
std::optional<std::string> read_last_url(vessa::App& app);

// Whether the window's address is saved on close and restored at the next start.
bool should_restore_last_url(const WindowConfig& window);

}  // namespace kezo
