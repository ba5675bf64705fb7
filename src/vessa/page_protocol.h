#pragma once

#include <memory>
#include <string_view>

#include <webkit2/webkit2.h>

#include "vessa/assets.h"

namespace vessa {

// The scheme and host the built-in pages are served under.
inline constexpr std::string_view page_scheme = "vessa";
inline constexpr std::string_view page_host = "localhost";

// Serves `assets` to every web view of `context` under vessa://localhost. Each
// answer is computed on a worker thread and handed to the engine on the main
// thread; every request ends in a response or an error.
void register_page_protocol(WebKitWebContext* context, std::shared_ptr<const AssetProvider> assets);

}  // namespace vessa
