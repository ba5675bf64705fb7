#pragma once

#include <string_view>

#include "util/result.h"
#include "vessa/permissions.h"

namespace kezo {

// The capability text compiled in from capability.json; read again at run
// time to grant the same permissions to configured remote start pages.
std::string_view capability_text();

// The permission manifests of the application's commands and of the window
// shell's plug-ins, keyed as pages name them.
vessa::ManifestMap permission_manifests();

// The manifests with the compiled-in capability resolved into grants.
Result<vessa::PermissionTables> build_permission_tables();

}  // namespace kezo
