/*
 * Parses version text strictly, ranks two versions and prints them back. Parsing peels the text
 * from the end: build metadata, then the pre-release, then exactly three numbers, and the first
 * failure is handed up as the result. Ranking relies on the parser having refused leading zeros,
 * which lets it compare numeric identifiers as text.
 */
#include "vessa/context_version.h"

#include <algorithm>
#include <tuple>

namespace vessa {

namespace {

bool is_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Keeps empty parts so that callers can refuse them: "1..2" gives "1", "" and "2", and empty text
// gives one empty part.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(dot + 1);
    }
}

Result<std::uint64_t> read_number(std::string_view text, const char* what) {
    if (!is_digits(text)) {
        return failure<std::uint64_t>(std::string(what) + " version number is not a number");
    }
    // The size test lets a plain "0" through while "01" fails.
    if (text.size() > 1 && text.front() == '0') {
        return failure<std::uint64_t>(std::string(what) + " version number has a leading zero");
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since the product could already have wrapped. At value
        // 1844674407370955161 a next digit of 5 just reaches the maximum, while 6 lowers the limit
        // to ...160 and fails.
        if (value > (UINT64_MAX - digit) / 10) {
            return failure<std::uint64_t>(std::string(what) + " version number is too large");
        }
        value = value * 10 + digit;
    }
    return value;
}

Result<std::vector<std::string>> read_identifiers(std::string_view text, bool pre) {
    const char* part = pre ? "pre-release" : "build metadata";
    std::vector<std::string> identifiers;
    for (std::string_view identifier : split_dots(text)) {
        if (identifier.empty()) {
            return failure<std::vector<std::string>>(std::string("empty identifier in ") + part);
        }
        if (!std::all_of(identifier.begin(), identifier.end(), is_identifier_char)) {
            return failure<std::vector<std::string>>(std::string("invalid character in ") + part);
        }
        // Only all-digit pre-release identifiers are held to this: "01" fails there, but "0", "0a"
        // and a build part "001" pass.
        if (pre && is_digits(identifier) && identifier.size() > 1 && identifier.front() == '0') {
            return failure<std::vector<std::string>>(
                "numeric pre-release identifier has a leading zero");
        }
        identifiers.emplace_back(identifier);
    }
    return identifiers;
}

// Numeric identifiers rank below those with a letter or hyphen. Digits are never converted to an
// integer, so their length can't overflow anything: "9" is below "10" by size, and "19" below "20"
// by text.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool a_numeric = is_digits(a);
    const bool b_numeric = is_digits(b);
    if (a_numeric && b_numeric) {
        // No leading zeros, so the longer number is the larger one.
        if (a.size() != b.size()) {
            return a.size() <=> b.size();
        }
        return a.compare(b) <=> 0;
    }
    if (a_numeric != b_numeric) {
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.compare(b) <=> 0;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
    if (text.empty()) {
        return failure<Version>("empty version text");
    }
    Version version;
    // The plus is cut off before the dash is looked for, because build metadata may hold dashes:
    // "1.0.0+a-b" has no pre-release. A second plus stays in the build text and fails as an
    // invalid character.
    std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        auto build = read_identifiers(text.substr(plus + 1), false);
        if (!build) {
            return failure<Version>(build.error());
        }
        version.build = std::move(build).value();
        text = text.substr(0, plus);
    }
    // Only the first dash separates; later ones belong to identifiers, so "1.0.0-a-b" has the
    // single identifier "a-b". A dash with nothing after it fails as an empty identifier.
    std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        auto pre = read_identifiers(text.substr(dash + 1), true);
        if (!pre) {
            return failure<Version>(pre.error());
        }
        version.pre = std::move(pre).value();
        text = text.substr(0, dash);
    }
    std::vector<std::string_view> numbers = split_dots(text);
    if (numbers.size() != 3) {
        return failure<Version>("expected major.minor.patch");
    }
    const char* names[] = {"major", "minor", "patch"};
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (int i = 0; i < 3; ++i) {
        auto number = read_number(numbers[i], names[i]);
        if (!number) {
            return failure<Version>(number.error());
        }
        *fields[i] = number.value();
    }
    return version;
}

// Equal precedence is weaker than `==`: versions that differ only in build metadata tie here yet
// compare unequal there.
std::strong_ordering compare_precedence(const Version& a, const Version& b) {
    if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
        order != 0) {
        return order;
    }
    // Must come before the loop and the size comparison, which would put a release's empty list
    // below a pre-release. Two releases tie here.
    if (a.pre.empty() || b.pre.empty()) {
        // A release ranks above any of its pre-releases.
        return a.pre.empty() <=> b.pre.empty();
    }
    const std::size_t common = std::min(a.pre.size(), b.pre.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (auto order = compare_identifier(a.pre[i], b.pre[i]); order != 0) {
            return order;
        }
    }
    // With all shared identifiers equal, the longer list ranks higher: "rc" is below "rc.1".
    return a.pre.size() <=> b.pre.size();
}

std::string Version::to_string() const {
    std::string text =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    // An empty list adds nothing, not even its mark; {"rc", "1"} with '-' adds "-rc.1".
    auto append = [&text](char mark, const std::vector<std::string>& parts) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            text += (i == 0 ? mark : '.');
            text += parts[i];
        }
    };
    append('-', pre);
    append('+', build);
    return text;
}

}  // namespace vessa
