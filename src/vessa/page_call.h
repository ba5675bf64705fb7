#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vessa/result.h"

namespace vessa {

// A page call is refused above this size (UTF-16 units on the page, bytes
// here) and beyond this nesting: copying and freeing the arguments recurses.
constexpr std::size_t kMaxCallBytes = 8 * 1024 * 1024;
constexpr int kMaxCallDepth = 64;

// The rejection of a call above kMaxCallBytes.
std::string call_too_large_text();

// One call's JSON text as a value, refused when it is too large, nested too
// deeply or not JSON (a lone surrogate, for one). Errors are the texts the
// page's promise rejects with.
Result<nlohmann::json> parse_page_call(std::string_view text);

}  // namespace vessa
