#pragma once

#include <optional>
#include <string_view>

namespace kezo::page_runtime {

// The page-runtime script src/page_runtime/NAME.js compiled into the program.
std::optional<std::string_view> script_named(std::string_view name);

}  // namespace kezo::page_runtime
