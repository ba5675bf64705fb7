#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vessa/result.h"

namespace vessa {

// A semantic version ("1.0.0", "2.1.0-rc.1+build.5"), SemVer 2.0.0.
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    // Dot-separated identifiers after "-"; numeric ones have no leading zero.
    std::vector<std::string> pre;
    // Dot-separated identifiers after "+"; no part in precedence.
    std::vector<std::string> build;

    std::string to_string() const;
    bool operator==(const Version&) const = default;
};

Result<Version> parse_version(std::string_view text);

// Precedence: numbers first, a pre-release below its release, build ignored.
std::strong_ordering compare_precedence(const Version& a, const Version& b);

}  // namespace vessa
