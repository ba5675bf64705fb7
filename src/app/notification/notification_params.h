#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/json_tree.h"
#include "util/result.h"

namespace kezo {

// The argument `params` of send_notification.
struct NotificationParams {
    std::string id;
    std::string title;
    std::string body;
    std::string icon;
    // Read, and not used on this platform.
    bool silent = false;
};

// The answer of send_notification; nothing on this platform reports clicks or
// drops duplicates.
struct NotificationOutcome {
    bool native_click = false;
    bool suppressed = false;
};

// id 0, title 1, body 2, icon 3, silent 4; -1 for any other key.
int notification_params_field_index(std::string_view key);

// Reads the record from its JSON value: an object by key or an array in field
// order. The error is the reader's own text.
Result<NotificationParams> notification_params_from_value(const JsonNode& value);

// Reads `params` of a send_notification call; failures read
// "invalid args `params` for command `send_notification`: {reason}".
Result<NotificationParams> deserialize_notification_params(const nlohmann::json& args);

// True when some byte of the id is not an ASCII letter or digit, "-" or "_".
bool has_invalid_notification_id_char(std::string_view id);

// 1 to 64 bytes of letters, digits, "-" and "_"; the length is tested first.
Status validate_notification_id(std::string_view id);

// {"nativeClick": ..., "suppressed": ...}, keys in that order.
nlohmann::ordered_json serialize_notification_outcome(const NotificationOutcome& outcome);

}  // namespace kezo
