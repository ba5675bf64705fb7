/*
 * Parses text such as "Ctrl+Shift+A" into a canonical key name, a set of modifier bits and one
 * number for the whole combination. `parse_shortcut` splits the text at each "+", rejects empty
 * parts, then reads the rest from left to right in lower case, asking `modifier_of` first and
 * `key_of` only when that finds nothing. A key must come last and a modifier may not, so a
 * successful result has exactly one key.
 */
#include "vessa/shortcut.h"

#include <array>
#include <optional>
#include <vector>

#include "vessa/ascii.h"

namespace vessa {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// "ctrl" and "cmdorctrl" give the same bit, so naming both in one shortcut counts as giving a
// modifier twice.
std::optional<std::uint32_t> modifier_of(const std::string& name) {
    if (name == "ctrl" || name == "cmdorctrl") {
        return kModifierCtrl;
    }
    if (name == "alt") {
        return kModifierAlt;
    }
    if (name == "shift") {
        return kModifierShift;
    }
    if (name == "super") {
        return kModifierSuper;
    }
    return std::nullopt;
}

// The empty last entry ends the search loop in `key_of`. An entry's index goes into its key
// number, so reordering the names changes shortcut ids.
constexpr std::array<std::string_view, 9> kNamedKeys = {"Space", "Enter", "Escape", "Tab", "Up",
                                                        "Down",  "Left",  "Right",  ""};

// The key's canonical name and its number among all keys, or none; `name`
// is in lower case.
std::optional<std::pair<std::string, std::uint32_t>> key_of(const std::string& name) {
    // The number ranges must not overlap: letters take 1 to 26, digits 27 to 36, F1 to F24 37 to
    // 60 and the named keys 61 to 68.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        return std::pair{std::string(1, static_cast<char>(name[0] - 'a' + 'A')),
                         static_cast<std::uint32_t>(name[0] - 'a' + 1)};
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        return std::pair{name, static_cast<std::uint32_t>(name[0] - '0' + 27)};
    }
    // A lone "f" has already been taken as a letter. A leading zero is kept out, so "f05" is not a
    // second spelling of F5.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && name[1] != '0') {
        unsigned number = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') {
                return std::nullopt;
            }
            number = number * 10 + static_cast<unsigned>(name[i] - '0');
        }
        if (number >= 1 && number <= 24) {
            return std::pair{"F" + name.substr(1), static_cast<std::uint32_t>(36 + number)};
        }
        return std::nullopt;
    }
    for (std::size_t i = 0; !kNamedKeys[i].empty(); ++i) {
        if (ascii_lower(kNamedKeys[i]) == name) {
            return std::pair{std::string(kNamedKeys[i]), static_cast<std::uint32_t>(61 + i)};
        }
    }
    return std::nullopt;
}

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t plus = text.find('+', start);
        parts.push_back(trim(text.substr(start, plus - start)));
        if (plus == std::string_view::npos) {
            break;
        }
        start = plus + 1;
    }
    // "Ctrl+" splits into "Ctrl" and an empty part and fails as part 2; an empty text fails as
    // part 1.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) {
            return failure<Shortcut>("empty part " + std::to_string(i + 1) + " in `" +
                                     std::string(text) + "`");
        }
    }
    Shortcut shortcut;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string name = ascii_lower(parts[i]);
        const bool last = i + 1 == parts.size();
        if (std::optional<std::uint32_t> modifier = modifier_of(name)) {
            if (last) {
                return failure<Shortcut>("`" + std::string(parts[i]) +
                                         "` is a modifier; the shortcut must end with a key");
            }
            if (shortcut.modifiers & *modifier) {
                return failure<Shortcut>("modifier `" + std::string(parts[i]) + "` given twice");
            }
            shortcut.modifiers |= *modifier;
            continue;
        }
        std::optional<std::pair<std::string, std::uint32_t>> key = key_of(name);
        if (!key) {
            return failure<Shortcut>((last ? "unknown key `" : "unknown modifier `") +
                                     std::string(parts[i]) + "`");
        }
        if (!last) {
            return failure<Shortcut>("key `" + std::string(parts[i]) +
                                     "` must be the last part; only modifiers come before it");
        }
        shortcut.key = key->first;
        // Key numbers stay below 256, so the low eight bits hold the key and the modifiers sit
        // above them. The order of modifiers does not matter: "Shift+Ctrl+A" and "Ctrl+Shift+A"
        // get the same id.
        shortcut.id = (shortcut.modifiers << 8) | key->second;
    }
    return shortcut;
}

}  // namespace vessa
