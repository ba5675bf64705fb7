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

// Whether brackets outside strings nest deeper than `limit`. It stops at the
// first bracket too many, so a deep text costs next to nothing; whether the
// text is JSON at all is the parser's question.
bool nested_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::string call_too_large_text() {
    return "Command call refused: larger than " + std::to_string(kMaxCallBytes / (1024 * 1024)) +
           " MiB";
}

Result<json> parse_page_call(std::string_view text) {
    if (text.size() > kMaxCallBytes) {
        return failure<json>(call_too_large_text());
    }
    if (nested_deeper_than(text, kMaxCallDepth)) {
        return failure<json>("Command call refused: nested deeper than " +
                             std::to_string(kMaxCallDepth) + " levels");
    }
    json value;
    try {
        value = json::parse(text);
    } catch (const json::parse_error& error) {
        return failure<json>("Malformed command call: " + reason_of(error));
    }
    return value;
}

}  // namespace vessa
