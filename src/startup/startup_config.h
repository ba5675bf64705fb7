#pragma once

#include <string_view>

#include "util/config.h"
#include "vessa/app_config.h"

namespace kezo {

// What every line the program writes to standard error begins with.
inline constexpr char kLogPrefix[] = "[Kezo] ";

struct StartupConfig {
    KezoConfig kezo;
    vessa::AppConfig app;
};

// Reads both configuration texts (the window shell's with the log prefix set); the error is the
// line the program stops with.
Result<StartupConfig> parse_startup_config(std::string_view kezo_text, std::string_view vessa_text);

// The texts compiled into the program.
std::string_view compiled_kezo_json();
std::string_view compiled_vessa_json();
// The custom page script of a program built from other pages; empty when it has none.
std::string_view compiled_user_script();

}  // namespace kezo
