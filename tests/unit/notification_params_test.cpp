/*
 * Checks how the arguments of `send_notification` become NotificationParams and which error text
 * each bad input yields. The params come as an object or as a positional array, and errors from
 * the command-level reader carry a common prefix that the value-level reader leaves out. The rules
 * for ids are exercised separately, on the validating functions themselves.
 */
#include "app/notification/notification_params.h"

#include <string>

#include <gtest/gtest.h>

namespace kezo {
namespace {

using nlohmann::json;

// Wraps the params the way a call carries them and expects a refusal. If the read succeeds after
// all, it records a failure and returns an empty string, so error() is not asked of a result that
// holds a value.
std::string read_error(const json& params) {
    Result<NotificationParams> read = deserialize_notification_params(json{{"params", params}});
    EXPECT_FALSE(read) << params.dump();
    return read ? std::string() : read.error();
}

const std::string PREFIX = "invalid args `params` for command `send_notification`: ";

TEST(NotificationParams, ObjectAndArrayForms) {
    json object = {{"id", "kezo-1-abc"}, {"title", "Hi"}, {"body", ""}, {"icon", ""}};
    Result<NotificationParams> read = deserialize_notification_params({{"params", object}});
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->id, "kezo-1-abc");
    EXPECT_EQ(read->title, "Hi");
    EXPECT_EQ(read->body, "");
    EXPECT_FALSE(read->silent);

    // `silent` may be left out and then reads as false, as above; an unknown member such as `tag`
    // is skipped without an error.
    object["silent"] = true;
    object["tag"] = "ignored";
    EXPECT_TRUE(deserialize_notification_params({{"params", object}})->silent);

    // Four elements are enough because the optional `silent` comes last; a fifth element sets it.
    json four = json::array({"kezo-1", "Hi", "", ""});
    EXPECT_EQ(deserialize_notification_params({{"params", four}})->title, "Hi");
    json five = four;
    five.push_back(true);
    EXPECT_TRUE(deserialize_notification_params({{"params", five}})->silent);

    // Only four or five elements are accepted. Six and three are both refused, but with different
    // wording for too long and too short.
    json six = five;
    six.push_back("extra");
    EXPECT_EQ(read_error(six), PREFIX + "invalid length 6, expected fewer elements in array");
    EXPECT_EQ(read_error(json::array({"kezo-1", "Hi", ""})),
              PREFIX + "invalid length 3, expected struct NotificationParams with 5 elements");
    // Fields of a long array are read before its length is refused.
    EXPECT_EQ(read_error(json::array({"kezo-1", 5, "", "", false, 0})),
              PREFIX + "invalid type: integer `5`, expected a string");
}

TEST(NotificationParams, Faults) {
    json object = {{"id", "a"}, {"title", "Hi"}, {"body", ""}};
    EXPECT_EQ(read_error(object), PREFIX + "missing field `icon`");
    // Filling in `icon` removes the first fault, so the wrongly typed `silent` is what gets
    // reported next.
    object["icon"] = "";
    object["silent"] = "yes";
    EXPECT_EQ(read_error(object), PREFIX + "invalid type: string \"yes\", expected a boolean");
    EXPECT_EQ(read_error("text"),
              PREFIX + "invalid type: string \"text\", expected struct NotificationParams");
    EXPECT_EQ(deserialize_notification_params(json::object()).error(),
              PREFIX + "command send_notification missing required key params");

    // A repeated key can only come from text; the tree keeps both members.
    ReaderError error;
    Result<JsonDocument> doc = parse_json_document(
        R"({"id": "a", "title": "x", "title": "y", "body": "", "icon": ""})", &error);
    ASSERT_TRUE(doc);
    // Reading the tree directly bypasses the command-level reader, so the error has no prefix.
    EXPECT_EQ(notification_params_from_value(doc->root).error(), "duplicate field `title`");
    // Indexes count from zero in the order of the array form, so `icon` is 3; an unknown name
    // gives -1.
    EXPECT_EQ(notification_params_field_index("icon"), 3);
    EXPECT_EQ(notification_params_field_index("tag"), -1);
}

TEST(NotificationIds, LengthFirstThenCharacters) {
    const std::string length = "Notification id must be 1-64 characters";
    const std::string chars = "Notification id must be alphanumeric, '-' or '_'";
    struct Case {
        std::string id;
        std::string error;
    };
    // 64 characters pass and 65 do not. The 65 dots break both rules and must report the length,
    // which proves the order of the checks.
    for (const Case& c : std::vector<Case>{
             {std::string(64, 'a'), ""},
             {"kezo-12_AbZ9", ""},
             {"", length},
             {std::string(65, 'a'), length},
             {std::string(65, '.'), length},
             {"a.b", chars},
             {"caf\u00e9", chars},
             {"a b", chars},
         }) {
        // Success is mapped to an empty string, so valid and invalid ids share one table.
        Status status = validate_notification_id(c.id);
        EXPECT_EQ(status ? std::string() : status.error(), c.error) << c.id;
    }
}

TEST(NotificationIds, EveryByteOfAMultiByteCharacterIsInvalid) {
    EXPECT_FALSE(has_invalid_notification_id_char("kezo-1_x"));
    // The character check has nothing to object to in an empty id; only the length rule refuses
    // it.
    EXPECT_FALSE(has_invalid_notification_id_char(""));
    EXPECT_TRUE(has_invalid_notification_id_char("a.b"));
    EXPECT_TRUE(has_invalid_notification_id_char("\u00e9"));
}

TEST(NotificationOutcome, SerializesInKeyOrder) {
    // A default-built outcome has both flags false, and both keys are written all the same.
    EXPECT_EQ(serialize_notification_outcome({}).dump(),
              R"({"nativeClick":false,"suppressed":false})");
}

}  // namespace
}  // namespace kezo
