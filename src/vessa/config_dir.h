#pragma once

#include <string>

#include "vessa/result.h"

namespace vessa {

// The user's configuration folder by the XDG rule: XDG_CONFIG_HOME when it
// holds an absolute path (a relative one is ignored), else ".config" in the
// home folder. Fails when there is no home folder either.
Result<std::string> user_config_dir();

}  // namespace vessa
