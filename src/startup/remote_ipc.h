#pragma once

#include <string>
#include <vector>

#include "util/config.h"
#include "util/result.h"
#include "vessa/permissions.h"

namespace kezo {

// Address patterns of the configured remote start pages ("web" windows), one
// per origin, in window order: scheme "://" host (colons written "\:")
// [":" port when not the default] "/*".
Result<std::vector<std::string>> remote_ipc_patterns(const KezoConfig& config);

// The compiled-in capability, renamed "kezo-configured-origins" and applied to
// the given remote patterns instead of the local origin.
Result<vessa::Capability> configured_origins_capability(const std::vector<std::string>& patterns);

}  // namespace kezo
