#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "util/json_tree.h"
#include "util/result.h"

namespace kezo {

// The argument `params` of `download_file`.
struct DownloadFileParams {
    std::string url;
    std::string filename;
    std::optional<std::string> language;
    std::optional<std::string> user_agent;
    std::optional<std::string> page_url;
};

// Reads an object by key or an array of exactly the five values in order.
// The error is the reader's reason, such as "missing field `url`".
Result<DownloadFileParams> read_download_file_params(const JsonNode& node);

// Reads `params` from the command's JSON arguments; errors are the texts the
// page sees: "invalid args `params` for command `download_file`: {reason}".
Result<DownloadFileParams> read_download_file_args(const nlohmann::json& args);

}  // namespace kezo
