/*
 * Writes one prefixed message to standard error, flushes it and aborts the process.
 */
#include "util/stop.h"

#include <cstdio>
#include <cstdlib>

namespace kezo {

void stop_abnormally(const std::string& message) {
    std::fprintf(stderr, "[Kezo] %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace kezo
