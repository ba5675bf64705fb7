#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vessa/assets.h"

namespace vessa {

struct ServeResponse {
    int status = 500;
    std::string content_type;
    std::vector<std::uint8_t> body;
};

// Answers a request for `address` (a whole "vessa://localhost/..." address or
// just its path) from `assets`: the stored file, the fallbacks in their order,
// and the splash page for anything else. Pure; runs on any thread.
ServeResponse serve(std::string_view address, const AssetProvider& assets);

// The percent-decoded path that `serve` looks up, without its leading "/";
// "index.html" for the bare origin.
std::string request_path(std::string_view address);

// The content type of `body` stored under `path`: its leading bytes when they
// name a known format, else the extension after the last ".".
std::string content_type_for(std::string_view path, std::span<const std::uint8_t> body);

}  // namespace vessa
