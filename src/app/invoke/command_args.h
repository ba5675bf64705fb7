#pragma once

// Reads a page command's arguments by name from its JSON arguments object.
// Every failure comes back as the text the page sees:
// "invalid args `{key}` for command `{command}`: {reason}".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/record_reader.h"
#include "util/result.h"

namespace kezo {

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason);
// The reason for a required key that is not there.
std::string missing_key_reason(std::string_view command, std::string_view key);

class CommandArgs {
  public:
    CommandArgs(std::string command, const nlohmann::json& args);

    const std::string& command() const { return command_; }

    Result<std::string> string(std::string_view key) const;
    // Missing or null is absent.
    Result<std::optional<std::string>> optional_string(std::string_view key) const;
    Result<bool> boolean(std::string_view key) const;
    // Any JSON number.
    Result<double> number(std::string_view key) const;
    // A JSON integer in the signed 64-bit range.
    Result<std::optional<std::int64_t>> optional_integer(std::string_view key) const;
    // A JSON integer in 0..255.
    Result<std::uint8_t> byte(std::string_view key) const;

    // A record given as an object or as an array in field order; `what` names
    // it in messages ("struct NotificationParams").
    template <typename R>
    Result<R> record(std::string_view key, const std::string& what,
                     const std::vector<FieldSpec<R>>& fields, R defaults = R{}) const {
        const JsonNode* node = find(key);
        if (node == nullptr) {
            return failure<R>(fail(key, missing_key_reason(command_, key)));
        }
        if (ReadOutcome failed = read_record_value(*node, what, fields, defaults)) {
            return failure<R>(fail(key, failed->message));
        }
        return defaults;
    }

    // The record reader's own rules, plus "fewer elements in array" for an
    // array that is longer than the record: its fields are read first.
    template <typename R>
    static ReadOutcome read_record_value(const JsonNode& node, const std::string& what,
                                         const std::vector<FieldSpec<R>>& fields, R& record) {
        ReadContext ctx;
        if (node.kind == JsonNode::Kind::Array && node.items.size() > fields.size()) {
            JsonNode head = node;
            head.items.resize(fields.size());
            if (ReadOutcome failed = read_record(ctx, head, what, fields, record)) {
                return failed;
            }
            return ReaderError{"invalid length " + std::to_string(node.items.size()) +
                                   ", expected fewer elements in array",
                               {}};
        }
        return read_record(ctx, node, what, fields, record);
    }

  private:
    const JsonNode* find(std::string_view key) const;
    std::string fail(std::string_view key, std::string_view reason) const;

    std::string command_;
    JsonNode args_;
};

}  // namespace kezo
