#pragma once

#include <string>

namespace kezo {

// "{description} (os error {number})".
std::string os_error_text(int error_number);

}  // namespace kezo
