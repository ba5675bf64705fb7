#pragma once

#include <string>

namespace kezo {

// A path at which nothing exists yet, in any form: a dangling symbolic link
// counts as taken, so a download never writes through a link. A number at the
// end of the stem is continued ("photo-7.png" -> "photo-8.png"); at the largest
// number the path given is returned unchanged.
std::string next_free_download_path(const std::string& path);

}  // namespace kezo
