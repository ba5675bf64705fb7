#pragma once

#include <string>

namespace vessa {

// "{description} (os error {number})".
std::string os_error_text(int error_number);

}  // namespace vessa
