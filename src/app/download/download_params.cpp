/*
 * Turns the JSON arguments of the `download_file` command into a `DownloadFileParams`.
 * `read_download_file_args` takes out the "params" value, and `read_download_file_params` reads it
 * by the field table, from an object or an array. An error from the inner reader is wrapped with
 * the command and key names on its way out.
 */
#include "app/download/download_params.h"

#include "app/invoke/command_args.h"
#include "util/record_reader.h"

namespace kezo {

namespace {

// Must equal the number of rows in `fields()`, as the array length is checked against it.
constexpr std::size_t kFieldCount = 5;

// The table is built on first use and shared by later calls. Keep the order of its rows, since the
// array form has no names to go by.
const std::vector<FieldSpec<DownloadFileParams>>& fields() {
    static const std::vector<FieldSpec<DownloadFileParams>> specs = {
        field("url", &DownloadFileParams::url, true),
        field("filename", &DownloadFileParams::filename, true),
        field("language", &DownloadFileParams::language, false),
        field("user_agent", &DownloadFileParams::user_agent, false),
        field("page_url", &DownloadFileParams::page_url, false),
    };
    return specs;
}

}  // namespace

Result<DownloadFileParams> read_download_file_params(const JsonNode& node) {
    const std::string what = "struct DownloadFileParams";
    DownloadFileParams params;
    // Elements are read in order first, so a bad value is named before a bad length.
    if (ReadOutcome failed = CommandArgs::read_record_value(node, what, fields(), params)) {
        return failure<DownloadFileParams>(failed->message);
    }
    // An array of three good values gives "invalid length 3, expected struct DownloadFileParams
    // with 5 elements". An object is not held to a count.
    if (node.kind == JsonNode::Kind::Array && node.items.size() < kFieldCount) {
        // The array form holds all five values, the optional ones included.
        return failure<DownloadFileParams>("invalid length " + std::to_string(node.items.size()) +
                                           ", expected " + what + " with " +
                                           std::to_string(kFieldCount) + " elements");
    }
    return params;
}

Result<DownloadFileParams> read_download_file_args(const nlohmann::json& args) {
    constexpr const char* kCommand = "download_file";
    constexpr const char* kKey = "params";
    // Must come before `args[kKey]` below: reading an absent key from a constant JSON object is
    // undefined behaviour.
    if (!args.is_object() || !args.contains(kKey)) {
        return failure<DownloadFileParams>(
            invalid_args_text(kKey, kCommand, missing_key_reason(kCommand, kKey)));
    }
    Result<DownloadFileParams> params = read_download_file_params(json_node_from_value(args[kKey]));
    if (!params) {
        return failure<DownloadFileParams>(invalid_args_text(kKey, kCommand, params.error()));
    }
    return params;
}

}  // namespace kezo
