#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kezo {

// Where a reader stopped in its text; line 0 means the value had no text
// (it was read from an already parsed JSON value).
struct TextPosition {
    std::size_t line = 0;
    std::size_t column = 0;
};

struct ReaderError {
    std::string message;
    TextPosition position;

    // "{message} at line {l} column {c}", or the bare message without a text.
    std::string to_string() const;
};

// A parsed JSON value that remembers where it ended in its text and keeps
// every object member, duplicates included, so record readers can report
// duplicate keys and the place where reading stopped.
struct JsonNode {
    enum class Kind { Null, Bool, Integer, Unsigned, Float, String, Array, Object };

    // An object member's key; its value is the element of `items` at the same index.
    struct Member {
        std::string key;
        std::size_t key_end = 0;
    };

    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsigned_integer = 0;
    double floating = 0;
    std::string string;
    // Array elements, or object member values in member order.
    std::vector<JsonNode> items;
    std::vector<Member> members;
    // Byte offset just after the value in its text.
    std::size_t end = 0;

    // What stands here, as the "invalid type" messages name it.
    std::string describe() const;
};

// A parsed document: the tree and the text its offsets refer to.
struct JsonDocument {
    JsonNode root;
    std::string text;
};

Result<JsonDocument> parse_json_document(std::string_view text, ReaderError* error);

// The same tree for a value that has no text; every position is unknown.
JsonNode json_node_from_value(const nlohmann::json& value);

// Line and column (1-based line, column of the last consumed byte) of a byte offset.
TextPosition text_position(std::string_view text, std::size_t offset);

}  // namespace kezo
