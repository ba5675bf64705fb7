#pragma once

// Readers for plain records given as a JSON object (keys matched exactly,
// unknown keys skipped, duplicates refused, defaults for optional fields) or
// as a JSON array in field order. The messages follow the forms that callers
// and users see: "missing field `{key}`", "duplicate field `{key}`",
// "invalid type: {found}, expected {what}", "invalid length {n}, expected {what}".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/json_tree.h"

namespace kezo {

// Turns offsets into positions for the text being read, if there is one.
class ReadContext {
  public:
    ReadContext() = default;
    explicit ReadContext(const std::string* text) : text_(text) {}

    TextPosition at(std::size_t offset) const {
        if (text_ == nullptr) {
            return {};
        }
        return text_position(*text_, offset);
    }

    ReaderError error(std::string message, std::size_t offset) const {
        return ReaderError{std::move(message), at(offset)};
    }

  private:
    const std::string* text_ = nullptr;
};

using ReadOutcome = std::optional<ReaderError>;  // empty means success

ReaderError invalid_type(const ReadContext& ctx, const JsonNode& node, const std::string& expected);

ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, std::string& out);
ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, bool& out);
ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, double& out);
ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, std::uint32_t& out);
ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, std::uint64_t& out);
ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node,
                       std::optional<std::string>& out);

template <typename T>
ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, std::vector<T>& out) {
    if (node.kind != JsonNode::Kind::Array) {
        return invalid_type(ctx, node, "a sequence");
    }
    std::vector<T> items;
    items.reserve(node.items.size());
    for (const JsonNode& item : node.items) {
        T value{};
        if (ReadOutcome failed = read_value(ctx, item, value)) {
            return failed;
        }
        items.push_back(std::move(value));
    }
    out = std::move(items);
    return std::nullopt;
}

template <typename R>
struct FieldSpec {
    const char* name;
    bool required;
    std::function<ReadOutcome(const ReadContext&, const JsonNode&, R&)> read;
};

template <typename R, typename M>
FieldSpec<R> field(const char* name, M R::*member, bool required) {
    return FieldSpec<R>{name, required,
                        [member](const ReadContext& ctx, const JsonNode& node, R& record) {
                            return read_value(ctx, node, record.*member);
                        }};
}

// Reads `node` into `record`, which holds the defaults on entry. `what` is the
// record's name as the messages give it, such as "struct WindowConfig".
template <typename R>
ReadOutcome read_record(const ReadContext& ctx, const JsonNode& node, const std::string& what,
                        const std::vector<FieldSpec<R>>& fields, R& record) {
    if (node.kind == JsonNode::Kind::Object) {
        std::vector<bool> seen(fields.size(), false);
        for (std::size_t at = 0; at < node.members.size(); ++at) {
            const JsonNode::Member& member = node.members[at];
            std::size_t index = 0;
            while (index < fields.size() && member.key != fields[index].name) {
                ++index;
            }
            if (index == fields.size()) {
                continue;
            }
            if (seen[index]) {
                return ctx.error("duplicate field `" + member.key + "`", member.key_end);
            }
            seen[index] = true;
            if (ReadOutcome failed = fields[index].read(ctx, node.items[at], record)) {
                return failed;
            }
        }
        for (std::size_t index = 0; index < fields.size(); ++index) {
            if (fields[index].required && !seen[index]) {
                return ctx.error(std::string("missing field `") + fields[index].name + "`",
                                 node.end);
            }
        }
        return std::nullopt;
    }
    if (node.kind == JsonNode::Kind::Array) {
        const std::string expected_length =
            what + " with " + std::to_string(fields.size()) + " elements";
        const std::size_t given = node.items.size();
        if (given > fields.size()) {
            return ctx.error(
                "invalid length " + std::to_string(given) + ", expected " + expected_length,
                node.end);
        }
        for (std::size_t index = 0; index < fields.size(); ++index) {
            if (index >= given) {
                if (fields[index].required) {
                    return ctx.error(
                        "invalid length " + std::to_string(given) + ", expected " + expected_length,
                        node.end);
                }
                continue;
            }
            if (ReadOutcome failed = fields[index].read(ctx, node.items[index], record)) {
                return failed;
            }
        }
        return std::nullopt;
    }
    return invalid_type(ctx, node, what);
}

}  // namespace kezo
