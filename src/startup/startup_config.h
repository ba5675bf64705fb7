#pragma once

#include <string_view>

#include "util/config.h"
#include "vessa/app_config.h"

namespace kezo {

struct StartupConfig {
    KezoConfig kezo;
    vessa::AppConfig app;
};

// Reads both configuration texts; the error is the line the program stops with.
Result<StartupConfig> parse_startup_config(std::string_view kezo_text, std::string_view vessa_text);

// The texts compiled into the program.
std::string_view compiled_kezo_json();
std::string_view compiled_vessa_json();

}  // namespace kezo
