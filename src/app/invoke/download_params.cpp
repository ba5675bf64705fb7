/*
 * Reads the download command's parameters from a JSON node that is either an object or an array in
 * field order. The array length is checked first, then read_record fills the struct from the field
 * table, and the first failure comes back as text.
 */
#include "app/invoke/download_params.h"

#include "util/record_reader.h"

namespace kezo {

Result<DownloadFileParams> read_download_file_params(const JsonNode& node) {
    // The order matters: it gives each value's position in the array form, so moving a row changes
    // what such a caller's values mean.
    static const std::vector<FieldSpec<DownloadFileParams>> fields = {
        field("url", &DownloadFileParams::url, true),
        field("filename", &DownloadFileParams::filename, true),
        field("language", &DownloadFileParams::language, false),
        field("user_agent", &DownloadFileParams::user_agent, false),
        field("page_url", &DownloadFileParams::page_url, false),
    };
    const std::string what = "struct DownloadFileParams";
    ReadContext ctx;
    // Three values give "invalid length 3, expected struct DownloadFileParams with 5 elements";
    // six give "invalid length 6, expected fewer elements in array". The length is reported even
    // when a value is also bad.
    if (node.kind == JsonNode::Kind::Array && node.items.size() != fields.size()) {
        // The array form holds all five values, the optional ones included.
        const std::string expected =
            node.items.size() < fields.size()
                ? what + " with " + std::to_string(fields.size()) + " elements"
                : std::string("fewer elements in array");
        return failure<DownloadFileParams>("invalid length " + std::to_string(node.items.size()) +
                                           ", expected " + expected);
    }
    DownloadFileParams params;
    if (ReadOutcome failed = read_record(ctx, node, what, fields, params)) {
        return failure<DownloadFileParams>(failed->to_string());
    }
    return params;
}

}  // namespace kezo
