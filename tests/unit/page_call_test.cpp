/*
 * Checks that parse_page_call refuses calls that are nested too deeply or too large with fixed
 * messages, and hands on the JSON parser's own reason for other malformed text. The two helpers
 * build the inputs by placing a value in the args of an otherwise valid call.
 */
#include <string>

#include <gtest/gtest.h>

#include "vessa/page_call.h"

namespace {

// A depth of 2 gives "[[0]]".
std::string nested(int depth) {
    return std::string(depth, '[') + "0" + std::string(depth, ']');
}

// The enclosing object is a level of its own, so nested(61) makes 62 levels in all and nested(64)
// makes 65, one more than the limit of 64.
std::string call_with(const std::string& args) {
    return "{\"id\":7,\"cmd\":\"set_zoom\",\"args\":" + args + "}";
}

TEST(PageCall, BoundsOnDepthAndSizeAndTheParsersOwnReasons) {
    const std::string too_deep = "Command call refused: nested deeper than 64 levels";
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // empty: it reads
    };
    const std::vector<Case> cases = {
        {"62 levels in all", call_with(nested(61)), ""},
        {"65 levels in all", call_with(nested(64)), too_deep},
        {"a million levels", call_with(nested(1000000)), too_deep},
        // Brackets inside strings, escaped quotes included, are text.
        {"brackets in a string", call_with("\"" + std::string(200, '[') + "\\\"{{{{\""), ""},
        {"lone surrogate", call_with("\"\\ud800\""),
         "Malformed command call: invalid string: surrogate U+D800..U+DBFF must be followed by "
         "U+DC00..U+DFFF"},
        {"one byte over the size", call_with("\"" + std::string(vessa::kMaxCallBytes, 'x') + "\""),
         vessa::call_too_large_text()},
    };
    for (const Case& c : cases) {
        vessa::Result<nlohmann::json> read = vessa::parse_page_call(c.text);
        // An empty error marks a case that must read. The ASSERT comes before value() or error()
        // is used, because a result holds just one of the two.
        if (c.error.empty()) {
            ASSERT_TRUE(read) << c.name << ": " << read.error();
            // Finding the id shows that the whole call was read, not only its args.
            EXPECT_EQ(read.value()["id"], 7) << c.name;
        } else {
            ASSERT_FALSE(read) << c.name;
            EXPECT_EQ(read.error(), c.error) << c.name;
        }
    }
    EXPECT_EQ(vessa::call_too_large_text(), "Command call refused: larger than 8 MiB");
}

}  // namespace
