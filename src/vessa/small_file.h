#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "vessa/result.h"

namespace vessa {

// Reads a small settings file whole. Anything but a regular file of at most
// `limit` bytes is refused without waiting on it: a FIFO, a device, a folder
// or a huge file in its place must not hang or flood start-up. No value when
// nothing is there; errors read "{path}: {reason}".
Result<std::optional<std::string>> read_small_file(const std::string& path, std::size_t limit);

// Removes the temporaries `g_file_set_contents` leaves beside `path`
// ("{name}.XXXXXX") when the program is killed while it saves.
void remove_stale_save_temporaries(const std::string& path);

}  // namespace vessa
