#pragma once

#include <functional>
#include <string>

namespace kezo {

// A path at which nothing exists yet, in any form: a dangling symbolic link
// counts as taken, so a download never writes through a link. A number at the
// end of the stem is continued ("photo-7.png" -> "photo-8.png"); at the largest
// number the path given is returned unchanged.
std::string next_free_download_path(const std::string& path);

// The same search with the caller's idea of "taken" (such as an entry on disk
// or a name already handed to another download).
std::string next_free_download_path(const std::string& path,
                                    const std::function<bool(const std::string&)>& taken);

// True when anything exists at `path`, a dangling link included.
bool download_path_exists(const std::string& path);

}  // namespace kezo
