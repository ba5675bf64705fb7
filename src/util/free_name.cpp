/*
 * Finds a free download path by testing a candidate and, while it is taken, building the next one
 * from its folder, stem and extension. Each round starts from the previous candidate, so the
 * number after the last dash climbs until the callback says the name is free. The search only
 * tests names and creates nothing.
 */
#include "util/free_name.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include <glib.h>

namespace kezo {

namespace {

bool is_utf8(std::string_view text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// Digits only, one leading "+" allowed, no overflow.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the value is at most UINT32_MAX before the next
        // multiplication and the 64-bit sum cannot wrap, however many digits follow.
        if (value > UINT32_MAX) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

struct NameParts {
    std::string stem;
    // Present but empty for "name.", so the dot survives in "name-1."; when absent, no dot is
    // written.
    std::optional<std::string> extension;
};

NameParts split_name(std::string_view name) {
    NameParts parts;
    std::size_t dot = name.rfind('.');
    // A dot at index 0 starts no extension, so ".profile" becomes ".profile-1". "a.tar.gz" splits
    // at its last dot and becomes "a.tar-1.gz".
    if (dot == std::string_view::npos || dot == 0) {
        parts.stem = std::string(name);
    } else {
        parts.stem = std::string(name.substr(0, dot));
        parts.extension = std::string(name.substr(dot + 1));
    }
    if (!is_utf8(parts.stem)) {
        parts.stem.clear();
    }
    if (parts.extension && !is_utf8(*parts.extension)) {
        parts.extension.reset();
    }
    return parts;
}

}  // namespace

bool download_path_exists(const std::string& path) {
    struct stat info;
    // lstat looks at the link itself; stat would follow a dangling link and report nothing there.
    return lstat(path.c_str(), &info) == 0;
}

std::string next_free_download_path(const std::string& path) {
    return next_free_download_path(path, download_path_exists);
}

std::string next_free_download_path(const std::string& path,
                                    const std::function<bool(const std::string&)>& taken) {
    std::string candidate = path;
    while (taken(candidate)) {
        std::size_t slash = candidate.rfind('/');
        std::string folder =
            slash == std::string::npos ? std::string() : candidate.substr(0, slash + 1);
        NameParts parts =
            split_name(slash == std::string::npos ? std::string_view(candidate)
                                                  : std::string_view(candidate).substr(slash + 1));
        std::string stem;
        std::size_t dash = parts.stem.rfind('-');
        std::optional<std::uint32_t> number =
            dash == std::string::npos ? std::nullopt
                                      : parse_u32(std::string_view(parts.stem).substr(dash + 1));
        // "a-09.txt" gives 9 and then "a-10.txt". "a-b.txt" has no number after the dash, so it
        // becomes "a-b-1.txt".
        if (number) {
            if (*number == UINT32_MAX) {
                return path;
            }
            stem = parts.stem.substr(0, dash) + "-" + std::to_string(*number + 1);
        } else {
            stem = parts.stem + "-1";
        }
        candidate = folder + stem;
        if (parts.extension) {
            candidate += "." + *parts.extension;
        }
    }
    return candidate;
}

}  // namespace kezo
