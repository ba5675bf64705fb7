#include "vessa/page_call.h"

namespace vessa {

namespace {

using nlohmann::json;

// The parser's own reason, without its error code and the text it last read.
std::string reason_of(const json::parse_error& error) {
    std::string text = error.what();
    std::size_t dash = text.find(" - ");
    if (dash != std::string::npos) {
        text = text.substr(dash + 3);
    }
    std::size_t last_read = text.find("; last read");
    if (last_read != std::string::npos) {
        text = text.substr(0, last_read);
    }
    return text;
}

}  // namespace

std::string call_too_large_text() {
    return "Command call refused: larger than " + std::to_string(kMaxCallBytes / (1024 * 1024)) +
           " MiB";
}

kezo::Result<json> parse_page_call(std::string_view text) {
    if (text.size() > kMaxCallBytes) {
        return kezo::failure<json>(call_too_large_text());
    }
    // Values deeper than the bound are dropped as they are read, so nothing
    // deep is ever built.
    bool too_deep = false;
    json::parser_callback_t limit = [&too_deep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxCallDepth) {
            too_deep = true;
            return false;
        }
        return !too_deep;
    };
    json value;
    try {
        value = json::parse(text, limit);
    } catch (const json::parse_error& error) {
        return kezo::failure<json>("Malformed command call: " + reason_of(error));
    }
    if (too_deep) {
        return kezo::failure<json>("Command call refused: nested deeper than " +
                                   std::to_string(kMaxCallDepth) + " levels");
    }
    return value;
}

}  // namespace vessa
