#pragma once

#include <memory>

#include "app/download/download_host.h"
#include "vessa/application.h"

namespace kezo {

// What downloads need of the application, answered from the window shell's
// registry and managed state.
std::shared_ptr<DownloadApp> shell_download_app(vessa::App& app);

}  // namespace kezo
