/*
 * Picks one of three interface languages from the locale variables. The first variable with a
 * non-empty value decides alone: its value is split into lower-case pieces, the first of which
 * must be "zh" for Chinese, and the later ones choose the script.
 */
#include "util/ui_language.h"

#include <string>
#include <vector>

#include <glib.h>

namespace kezo {

namespace {

// "zh_TW.UTF-8" gives "zh", "tw", "utf", "8". Empty text still gives one empty piece, so front()
// on the result is valid.
std::vector<std::string> locale_pieces(const std::string& locale) {
    std::vector<std::string> pieces(1);
    for (char c : locale) {
        if (c == '-' || c == '_' || c == '.' || c == '@') {
            pieces.emplace_back();
            continue;
        }
        pieces.back().push_back(g_ascii_tolower(c));
    }
    return pieces;
}

}  // namespace

UiLanguage detect_ui_language(const Environment& env) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::optional<std::string> value = env.text(name);
        if (!value || value->empty()) {
            continue;
        }
        std::vector<std::string> pieces = locale_pieces(*value);
        if (pieces.front() != "zh") {
            return UiLanguage::English;
        }
        // A match at any later place counts, as in "zh-Hant-TW"; plain "zh" or "zh_CN" falls
        // through to simplified.
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            const std::string& piece = pieces[i];
            if (piece == "hant" || piece == "tw" || piece == "hk" || piece == "mo") {
                return UiLanguage::TraditionalChinese;
            }
        }
        return UiLanguage::SimplifiedChinese;
    }
    return UiLanguage::English;
}

UiLanguage detect_ui_language() {
    return detect_ui_language(ProcessEnvironment());
}

}  // namespace kezo
