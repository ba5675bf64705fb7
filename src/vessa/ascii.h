#pragma once

#include <string>
#include <string_view>

namespace vessa {

// `text` with A-Z turned to a-z and every other byte kept, whatever the locale.
std::string ascii_lower(std::string_view text);

}  // namespace vessa
