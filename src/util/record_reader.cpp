/*
 * Checks the kind of a parsed JSON node and copies its value into a typed output, with one
 * overload for each target type. An empty result means success; otherwise the error names what was
 * found and carries the node's end position, and the output is left unchanged. The record and list
 * templates in the header reach these overloads through the type of the field or element.
 */
#include "util/record_reader.h"

#include <limits>

namespace kezo {

ReaderError invalid_type(const ReadContext& ctx, const JsonNode& node,
                         const std::string& expected) {
    return ctx.error("invalid type: " + node.describe() + ", expected " + expected, node.end);
}

ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, std::string& out) {
    if (node.kind != JsonNode::Kind::String) {
        return invalid_type(ctx, node, "a string");
    }
    out = node.string;
    return std::nullopt;
}

ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, bool& out) {
    if (node.kind != JsonNode::Kind::Bool) {
        return invalid_type(ctx, node, "a boolean");
    }
    out = node.boolean;
    return std::nullopt;
}

ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, double& out) {
    switch (node.kind) {
        case JsonNode::Kind::Float:
            out = node.floating;
            return std::nullopt;
        // Whole numbers are accepted too, so 800 reads like 800.0. Beyond 2^53 the conversion may
        // round.
        case JsonNode::Kind::Integer:
            out = static_cast<double>(node.integer);
            return std::nullopt;
        case JsonNode::Kind::Unsigned:
            out = static_cast<double>(node.unsigned_integer);
            return std::nullopt;
        default:
            return invalid_type(ctx, node, "f64");
    }
}

namespace {

// For u32, 4294967296 is an invalid value, because the kind fits but the range does not. 100.0 is
// an invalid type, since floats are refused even when whole.
template <typename T>
ReadOutcome read_unsigned(const ReadContext& ctx, const JsonNode& node, T& out, const char* name) {
    if (node.kind == JsonNode::Kind::Unsigned) {
        if (node.unsigned_integer > std::numeric_limits<T>::max()) {
            return ctx.error("invalid value: " + node.describe() + ", expected " + name, node.end);
        }
        out = static_cast<T>(node.unsigned_integer);
        return std::nullopt;
    }
    // Parsed text gives non-negative numbers as Unsigned, but a JSON value built from a signed C++
    // integer arrives here even when it is 5.
    if (node.kind == JsonNode::Kind::Integer) {
        // Must come before the cast below: for u64, -1 would turn into the largest value and pass
        // the range check.
        if (node.integer < 0) {
            return ctx.error("invalid value: " + node.describe() + ", expected " + name, node.end);
        }
        if (static_cast<std::uint64_t>(node.integer) > std::numeric_limits<T>::max()) {
            return ctx.error("invalid value: " + node.describe() + ", expected " + name, node.end);
        }
        out = static_cast<T>(node.integer);
        return std::nullopt;
    }
    return invalid_type(ctx, node, name);
}

}  // namespace

ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, std::uint32_t& out) {
    return read_unsigned(ctx, node, out, "u32");
}

ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, std::uint64_t& out) {
    return read_unsigned(ctx, node, out, "u64");
}

ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node,
                       std::optional<std::string>& out) {
    if (node.kind == JsonNode::Kind::Null) {
        out.reset();
        return std::nullopt;
    }
    std::string value;
    // The local is a plain string, so this calls the string overload and a wrong kind is reported
    // as "expected a string".
    if (ReadOutcome failed = read_value(ctx, node, value)) {
        return failed;
    }
    out = std::move(value);
    return std::nullopt;
}

}  // namespace kezo
