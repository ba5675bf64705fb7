#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/environment.h"

namespace kezo {

// One safe file name from a suggested one: its last non-blank path piece,
// never empty, "." or "..".
std::string sanitize_download_filename(std::string_view name);

inline constexpr int kToastStart = 0;
inline constexpr int kToastSavedNoPath = 1;
inline constexpr int kToastSavedReveal = 2;
inline constexpr int kToastFailed = 3;
inline constexpr int kToastCannotSave = 4;

struct ToastText {
    const char* english;
    const char* chinese;
};
extern const ToastText DOWNLOAD_TOAST_TEXTS[5];

// The page's language decides when given (also an empty one); else the first
// set of LANG, LC_ALL, LC_MESSAGES, LANGUAGE.
std::string download_toast_text(int index, const std::optional<std::string>& language,
                                const Environment& env);
std::string download_toast_text(int index, const std::optional<std::string>& language);

// `kezoToast("text");`, or with the reveal action `kezoToast("text", "reveal_download");`.
std::string toast_script(const std::string& text, bool with_reveal_action);

}  // namespace kezo
