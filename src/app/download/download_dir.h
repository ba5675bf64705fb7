#pragma once

#include <optional>
#include <string>

#include "util/environment.h"
#include "util/result.h"
#include "vessa/os_error.h"

namespace kezo {

// The folder downloads go to for the `download_dir` setting, created with its
// missing parents. Nothing is cached: every download asks again.
Result<std::string> resolve_download_dir(const std::string& download_dir, const Environment& env);
// The same folder, without creating it.
Result<std::string> download_dir_path(const std::string& download_dir, const Environment& env);

// The desktop's download folder from XDG_DOWNLOAD_DIR in user-dirs.dirs, if named.
std::optional<std::string> desktop_download_dir(const Environment& env);

// HOME when set and not empty, else the user database's entry.
std::optional<std::string> home_folder(const Environment& env);

}  // namespace kezo
