#pragma once

#include <string>

namespace kezo {

// Writes "[Kezo] {message}" to standard error and ends the process abnormally:
// for start-up faults that leave nothing to run.
[[noreturn]] void stop_abnormally(const std::string& message);

}  // namespace kezo
