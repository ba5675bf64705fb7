/*
 * Lower-cases a copy byte by byte, so UTF-8 sequences pass through intact.
 */
#include "vessa/ascii.h"

#include <glib.h>

namespace vessa {

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = g_ascii_tolower(c);
    }
    return out;
}

}  // namespace vessa
