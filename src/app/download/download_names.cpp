/*
 * Prepares the texts a download shows or stores: a file name reduced to one path piece, a toast
 * text in English or Chinese, and the script that shows it. A toast text is chosen by index and
 * language first, and `toast_script` then wraps it for the page. Bad names and indexes get a
 * fallback, not an error.
 */
#include "app/download/download_names.h"

#include <vector>

#include <glib.h>
#include <nlohmann/json.hpp>

namespace kezo {

// The rows must stay in the order of the kToast constants, and the index limit in
// `download_toast_text` must follow the size of this table.
const ToastText DOWNLOAD_TOAST_TEXTS[5] = {
    {"Start downloading~", "开始下载中~"},
    {"Download successful, saved to download directory~", "下载成功，已保存到下载目录~"},
    {"Download successful, click to show in folder~", "下载成功，点击在文件夹中显示~"},
    {"Download failed~", "下载失败~"},
    {"Cannot save to the download directory~", "无法保存到下载目录~"},
};

namespace {

// Trims Unicode white space at both ends of a UTF-8 piece; bytes that are not
// UTF-8 are never white space.
std::string_view trim_unicode_space(std::string_view text) {
    while (!text.empty()) {
        gunichar c = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
        // GLib returns -1 for invalid bytes and -2 for a cut-off character; neither is a character
        // that may be classified.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) ||
            !g_unichar_isspace(c)) {
            break;
        }
        // With a null buffer the call only counts bytes, for example 3 for the ideographic space
        // U+3000.
        text.remove_prefix(static_cast<std::size_t>(g_unichar_to_utf8(c, nullptr)));
    }
    while (!text.empty()) {
        const char* end = text.data() + text.size();
        // Steps back to the start of the last character, since removing single bytes could cut a
        // multi-byte one in half.
        const char* prev = g_utf8_find_prev_char(text.data(), end);
        if (prev == nullptr) {
            break;
        }
        gunichar c = g_utf8_get_char_validated(prev, end - prev);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) ||
            !g_unichar_isspace(c)) {
            break;
        }
        text.remove_suffix(static_cast<std::size_t>(end - prev));
    }
    return text;
}

// Takes both language tags and locale names: "zh", "zh_CN.UTF-8" and also "en_HK" count as
// Chinese. The comparison is case-sensitive.
bool is_chinese(const std::string& language) {
    return language.rfind("zh", 0) == 0 || language.find("CN") != std::string::npos ||
           language.find("TW") != std::string::npos || language.find("HK") != std::string::npos;
}

}  // namespace

std::string sanitize_download_filename(std::string_view name) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The loop runs one step past the last character to close the final piece, so even an empty
    // name yields one piece.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            pieces.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        std::string_view trimmed = trim_unicode_space(*piece);
        if (trimmed.empty()) {
            continue;
        }
        // A dot name ends the search: "a/.." becomes "download", not "a".
        if (trimmed == "." || trimmed == "..") {
            return "download";
        }
        return std::string(trimmed);
    }
    return "download";
}

std::string download_toast_text(int index, const std::optional<std::string>& language,
                                const Environment& env) {
    // Keeps the table access below within bounds.
    if (index < 0 || index > 4) {
        index = kToastFailed;
    }
    std::optional<std::string> chosen = language;
    if (!chosen) {
        // The first variable that is set decides, even if it is not Chinese: with LANG "en_US" and
        // LANGUAGE "zh" the text is English.
        for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
            chosen = env.text(name);
            if (chosen) {
                break;
            }
        }
    }
    const ToastText& text = DOWNLOAD_TOAST_TEXTS[index];
    return (chosen && is_chinese(*chosen)) ? text.chinese : text.english;
}

std::string download_toast_text(int index, const std::optional<std::string>& language) {
    return download_toast_text(index, language, ProcessEnvironment());
}

// `text` must be valid UTF-8, because the JSON library throws on other bytes. It also adds the
// quotes, so a"b becomes "a\"b" in the call.
std::string toast_script(const std::string& text, bool with_reveal_action) {
    // JSON-encoding keeps any text a safe string literal.
    std::string script = "kezoToast(" + nlohmann::json(text).dump();
    if (with_reveal_action) {
        script += ", \"reveal_download\"";
    }
    return script + ");";
}

}  // namespace kezo
