#pragma once

#include "util/environment.h"

namespace kezo {

enum class UiLanguage { English = 0, SimplifiedChinese = 1, TraditionalChinese = 2 };

// Picks the language of the shell's own texts from LC_ALL, LC_MESSAGES, LANG.
// Reads the environment at every call.
UiLanguage detect_ui_language(const Environment& env);
UiLanguage detect_ui_language();

}  // namespace kezo
