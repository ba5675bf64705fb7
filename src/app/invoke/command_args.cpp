/*
 * Turns a command's JSON arguments into typed values or into the error text for the page. The
 * constructor converts the arguments once into a JsonNode tree; each reader then looks its key up
 * with find, converts the node and wraps a failure reason through fail. Strings, booleans and
 * doubles go through read_value, while the integer readers check kind and range themselves.
 * Reading leaves the tree unchanged, so keys can be read in any order and more than once.
 */
#include "app/invoke/command_args.h"

#include <limits>

namespace kezo {

namespace {

// For a node of the right kind whose number does not fit; a node of the wrong kind gets
// invalid_type_text instead.
std::string invalid_value(const JsonNode& node, const char* expected) {
    return "invalid value: " + node.describe() + ", expected " + expected;
}

std::string invalid_type_text(const JsonNode& node, const char* expected) {
    return "invalid type: " + node.describe() + ", expected " + expected;
}

}  // namespace

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}

// Only the reason part. Once wrapped by fail, a missing "red" reads: invalid args `red` for
// command `set_title_bar_color`: command set_title_bar_color missing required key red.
std::string missing_key_reason(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

CommandArgs::CommandArgs(std::string command, const nlohmann::json& args)
    : command_(std::move(command)), args_(json_node_from_value(args)) {}

const JsonNode* CommandArgs::find(std::string_view key) const {
    // Arguments that are not an object hold no keys: required readers then report a missing key,
    // and optional ones return absent.
    if (args_.kind != JsonNode::Kind::Object) {
        return nullptr;
    }
    // An object node keeps keys and values in two parallel lists, so the value of members[i] is
    // items[i].
    for (std::size_t i = 0; i < args_.members.size(); ++i) {
        if (args_.members[i].key == key) {
            return &args_.items[i];
        }
    }
    return nullptr;
}

std::string CommandArgs::fail(std::string_view key, std::string_view reason) const {
    return invalid_args_text(key, command_, reason);
}

Result<std::string> CommandArgs::string(std::string_view key) const {
    const JsonNode* node = find(key);
    if (node == nullptr) {
        return failure<std::string>(fail(key, missing_key_reason(command_, key)));
    }
    std::string value;
    if (ReadOutcome failed = read_value(ReadContext(), *node, value)) {
        return failure<std::string>(fail(key, failed->message));
    }
    return value;
}

Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
    const JsonNode* node = find(key);
    // Null counts as absent here, whereas string() hands a null node to read_value like any other
    // value.
    if (node == nullptr || node->kind == JsonNode::Kind::Null) {
        return std::optional<std::string>();
    }
    std::string value;
    if (ReadOutcome failed = read_value(ReadContext(), *node, value)) {
        return failure<std::optional<std::string>>(fail(key, failed->message));
    }
    return std::optional<std::string>(std::move(value));
}

Result<bool> CommandArgs::boolean(std::string_view key) const {
    const JsonNode* node = find(key);
    if (node == nullptr) {
        return failure<bool>(fail(key, missing_key_reason(command_, key)));
    }
    bool value = false;
    if (ReadOutcome failed = read_value(ReadContext(), *node, value)) {
        return failure<bool>(fail(key, failed->message));
    }
    return value;
}

Result<double> CommandArgs::number(std::string_view key) const {
    const JsonNode* node = find(key);
    if (node == nullptr) {
        return failure<double>(fail(key, missing_key_reason(command_, key)));
    }
    double value = 0;
    if (ReadOutcome failed = read_value(ReadContext(), *node, value)) {
        return failure<double>(fail(key, failed->message));
    }
    return value;
}

Result<std::optional<std::int64_t>> CommandArgs::optional_integer(std::string_view key) const {
    using Out = std::optional<std::int64_t>;
    const JsonNode* node = find(key);
    if (node == nullptr || node->kind == JsonNode::Kind::Null) {
        return Out();
    }
    // A non-negative number may arrive as either integer kind, so both are accepted.
    switch (node->kind) {
        case JsonNode::Kind::Integer:
            return Out(node->integer);
        case JsonNode::Kind::Unsigned:
            // The bound is compared as unsigned, before the cast: 9223372036854775807 passes,
            // while 9223372036854775808 is refused instead of turning negative.
            if (node->unsigned_integer >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return failure<Out>(fail(key, invalid_value(*node, "i64")));
            }
            return Out(static_cast<std::int64_t>(node->unsigned_integer));
        default:
            return failure<Out>(fail(key, invalid_type_text(*node, "i64")));
    }
}

Result<std::uint8_t> CommandArgs::byte(std::string_view key) const {
    const JsonNode* node = find(key);
    if (node == nullptr) {
        return failure<std::uint8_t>(fail(key, missing_key_reason(command_, key)));
    }
    // Null is not absence for a byte: it reaches the default case and gives a type error. 255
    // passes under either integer kind; 256 and -1 are invalid values.
    switch (node->kind) {
        case JsonNode::Kind::Integer:
            if (node->integer < 0 || node->integer > 255) {
                return failure<std::uint8_t>(fail(key, invalid_value(*node, "u8")));
            }
            return static_cast<std::uint8_t>(node->integer);
        case JsonNode::Kind::Unsigned:
            if (node->unsigned_integer > 255) {
                return failure<std::uint8_t>(fail(key, invalid_value(*node, "u8")));
            }
            return static_cast<std::uint8_t>(node->unsigned_integer);
        default:
            return failure<std::uint8_t>(fail(key, invalid_type_text(*node, "u8")));
    }
}

}  // namespace kezo
