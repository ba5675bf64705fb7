/*
 * Turns the JSON argument of send_notification into a record, checks notification ids and writes
 * the outcome back as JSON. Both readers share one field table and one record name. Neither checks
 * the id, so validate_notification_id is a separate step for the caller.
 */
#include "app/notification/notification_params.h"

#include <vector>

#include "app/invoke/command_args.h"
#include "util/record_reader.h"

namespace kezo {

namespace {

// Keep this order equal to that of notification_fields(), since the index found here stands for
// the field's position.
const char* const FIELD_NAMES[] = {"id", "title", "body", "icon", "silent"};

const std::vector<FieldSpec<NotificationParams>>& notification_fields() {
    static const std::vector<FieldSpec<NotificationParams>> fields = {
        field("id", &NotificationParams::id, true),
        field("title", &NotificationParams::title, true),
        field("body", &NotificationParams::body, true),
        field("icon", &NotificationParams::icon, true),
        field("silent", &NotificationParams::silent, false),
    };
    return fields;
}

const std::string RECORD_NAME = "struct NotificationParams";

}  // namespace

int notification_params_field_index(std::string_view key) {
    // The bound is the length of FIELD_NAMES and has to change with it.
    for (int i = 0; i < 5; ++i) {
        if (key == FIELD_NAMES[i]) {
            return i;
        }
    }
    return -1;
}

Result<NotificationParams> notification_params_from_value(const JsonNode& value) {
    NotificationParams params;
    // An outcome that holds something is a failure; its message is passed on and the record read
    // so far is dropped.
    if (ReadOutcome failed =
            CommandArgs::read_record_value(value, RECORD_NAME, notification_fields(), params)) {
        return failure<NotificationParams>(failed->message);
    }
    return params;
}

Result<NotificationParams> deserialize_notification_params(const nlohmann::json& args) {
    return CommandArgs("send_notification", args)
        .record("params", RECORD_NAME, notification_fields());
}

bool has_invalid_notification_id_char(std::string_view id) {
    // Goes byte by byte, so an accented letter in UTF-8 is refused at its first byte.
    for (unsigned char c : id) {
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
        if (!allowed) {
            return true;
        }
    }
    return false;
}

Status validate_notification_id(std::string_view id) {
    // The empty id must be caught here, because the character check finds nothing wrong with it.
    if (id.empty() || id.size() > 64) {
        return failure("Notification id must be 1-64 characters");
    }
    if (has_invalid_notification_id_char(id)) {
        return failure("Notification id must be alphanumeric, '-' or '_'");
    }
    return success();
}

nlohmann::ordered_json serialize_notification_outcome(const NotificationOutcome& outcome) {
    nlohmann::ordered_json value;
    value["nativeClick"] = outcome.native_click;
    value["suppressed"] = outcome.suppressed;
    return value;
}

}  // namespace kezo
