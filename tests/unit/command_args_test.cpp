/*
 * Pins what the small commands accept and what they answer. The first tests read JSON arguments
 * through CommandArgs and compare values and full error texts; the rest call the plain functions
 * behind the badge, zoom, navigation, theme and quit commands. Those functions take ordinary
 * values, so their limits are checked without a window or a page.
 */
#include "app/invoke/command_args.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "app/invoke/small_commands.h"

namespace kezo {
namespace {

using nlohmann::json;

// The texts a page sees for the arguments of the small commands.
TEST(CommandArgs, ArgumentFaultsAnswerWithTheirExactTexts) {
    // One faulty call: key names the argument to read and also decides which reader the loop below
    // uses.
    struct Case {
        const char* command;
        const char* key;
        json args;
        std::string expected;
    };
    // One above the largest signed 64-bit value. It is still an integer in JSON, so it must be
    // refused for its value and not for its type.
    const std::string big = "9223372036854775808";  // 2^63
    // Three kinds of fault are told apart: a wrong JSON type gives "invalid type", an integer out
    // of range gives "invalid value", and an absent key gives "missing required key". Arguments
    // sent as an array, as in the last row, count as having no keys.
    for (const Case& c : std::vector<Case>{
             {"set_dock_badge", "count", json::parse(R"({"count": 2.5})"),
              "invalid args `count` for command `set_dock_badge`: invalid type: floating point "
              "`2.5`, expected i64"},
             {"set_dock_badge", "count", json{{"count", "3"}},
              "invalid args `count` for command `set_dock_badge`: invalid type: string \"3\", "
              "expected i64"},
             {"set_dock_badge", "count", json::parse(R"({"count": )" + big + "}"),
              "invalid args `count` for command `set_dock_badge`: invalid value: integer `" + big +
                  "`, expected i64"},
             {"set_dock_badge", "count", json{{"count", true}},
              "invalid args `count` for command `set_dock_badge`: invalid type: boolean `true`, "
              "expected i64"},
             {"set_title_bar_color", "red", json{{"red", 256}, {"green", 0}, {"blue", 0}},
              "invalid args `red` for command `set_title_bar_color`: invalid value: integer "
              "`256`, expected u8"},
             {"set_title_bar_color", "green", json{{"green", -1}},
              "invalid args `green` for command `set_title_bar_color`: invalid value: integer "
              "`-1`, expected u8"},
             {"set_title_bar_color", "blue", json{{"red", 1}},
              "invalid args `blue` for command `set_title_bar_color`: command "
              "set_title_bar_color missing required key blue"},
             {"set_zoom", "percent", json{{"percent", "100"}},
              "invalid args `percent` for command `set_zoom`: invalid type: string \"100\", "
              "expected f64"},
             {"webview_navigate", "action", json{{"action", 1}},
              "invalid args `action` for command `webview_navigate`: invalid type: integer `1`, "
              "expected a string"},
             {"update_theme_mode", "mode", json::object(),
              "invalid args `mode` for command `update_theme_mode`: command update_theme_mode "
              "missing required key mode"},
             {"close_notification", "id", json::array({"x"}),
              "invalid args `id` for command `close_notification`: command close_notification "
              "missing required key id"},
         }) {
        CommandArgs args(c.command, c.args);
        std::string error;
        std::string key = c.key;
        // The key stands for the type: count is an optional integer, the colours are bytes,
        // percent is a float and the rest are strings. A row with a new key that is not a string
        // needs its own branch here, or it is read as a string.
        if (key == "count") {
            error = args.optional_integer(key).error();
        } else if (key == "red" || key == "green" || key == "blue") {
            error = args.byte(key).error();
        } else if (key == "percent") {
            error = args.number(key).error();
        } else {
            error = args.string(key).error();
        }
        EXPECT_EQ(error, c.expected) << c.args.dump();
    }
}

TEST(CommandArgs, ValuesThatRead) {
    // null and a missing key both read as no value through the optional readers, while a value of
    // the wrong type remains an error. An integer is accepted where a float is wanted, so 250
    // reads as 250.0.
    CommandArgs args("any", json::parse(R"({"count": -5, "big": 9223372036854775807,
        "none": null, "red": 255, "zero": 0, "percent": 250, "half": 0.5, "label": "x"})"));
    EXPECT_EQ(args.optional_integer("count").value(), -5);
    EXPECT_EQ(args.optional_integer("big").value(), std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(args.optional_integer("none").value());
    EXPECT_FALSE(args.optional_integer("missing").value());
    EXPECT_EQ(args.byte("red").value(), 255);
    EXPECT_EQ(args.byte("zero").value(), 0);
    EXPECT_EQ(args.number("percent").value(), 250.0);
    EXPECT_EQ(args.number("half").value(), 0.5);
    EXPECT_EQ(args.optional_string("label").value(), std::optional<std::string>("x"));
    EXPECT_FALSE(args.optional_string("none").value());
    EXPECT_EQ(args.optional_string("count").error(),
              "invalid args `count` for command `any`: invalid type: integer `-5`, expected a "
              "string");
}

TEST(SmallCommands, BadgeCounts) {
    EXPECT_EQ(next_badge_count(0), 1);
    EXPECT_EQ(next_badge_count(7), 8);
    // The count stops at 99999 and a negative count starts again from zero, so -40 gives 1. The
    // largest 64-bit value must also end at the cap, although adding one to it would overflow.
    EXPECT_EQ(next_badge_count(99999), 99999);
    EXPECT_EQ(next_badge_count(-40), 1);
    EXPECT_EQ(next_badge_count(std::numeric_limits<std::int64_t>::max()), 99999);
    for (std::int64_t shown : {1, 99999}) {
        EXPECT_EQ(shown_badge_count(shown), shown);
    }
    // Zero, negative, too large and absent counts all mean that no badge is shown; the visible
    // range is 1 to 99999.
    for (std::optional<std::int64_t> hidden :
         {std::optional<std::int64_t>(0), std::optional<std::int64_t>(-5),
          std::optional<std::int64_t>(100000), std::optional<std::int64_t>()}) {
        EXPECT_FALSE(shown_badge_count(hidden));
    }
}

TEST(SmallCommands, BadgeLabels) {
    auto label = [](const char* text) { return badge_label(std::optional<std::string>(text)); };
    EXPECT_EQ(label("  12 \t").value(), std::optional<std::string>("12"));
    // Trimming covers Unicode spaces too: here the ideographic space in front and the no-break
    // space behind.
    EXPECT_EQ(label("\u3000New\u00a0").value(), std::optional<std::string>("New"));
    EXPECT_FALSE(label("").value());
    // A label with nothing left after trimming is a success without a value, not an error.
    EXPECT_FALSE(label(" \n ").value());
    EXPECT_FALSE(badge_label(std::nullopt).value());
    EXPECT_TRUE(label("abcdefghijklmnop"));  // 16
    EXPECT_EQ(label("abcdefghijklmnopq").error(), "Badge label must be 16 characters or fewer");
    const std::string chinese16 =
        "\u4e00\u4e8c\u4e09\u56db\u4e94\u516d\u4e03\u516b\u4e5d\u5341\u4e00\u4e8c\u4e09\u56db"
        "\u4e94\u516d";
    // Confirms that the literal is UTF-8 with three bytes for each of the 16 characters. The limit
    // counts characters, so these 48 bytes pass and one more character fails.
    ASSERT_EQ(chinese16.size(), 48u);
    EXPECT_EQ(label(chinese16.c_str()).value(), std::optional<std::string>(chinese16));
    EXPECT_FALSE(label((chinese16 + "\u4e03").c_str()));

    struct Case {
        const char* text;
        std::optional<std::int64_t> number;
    };
    // The whole text must be an integer with an optional sign. Spaces are not trimmed here, a sign
    // alone is no number, and one past the 64-bit maximum gives no value instead of wrapping
    // round.
    for (Case c :
         {Case{"12", 12}, Case{"+7", 7}, Case{"-3", -3}, Case{"New", std::nullopt},
          Case{"9+", std::nullopt}, Case{"+", std::nullopt}, Case{"", std::nullopt},
          Case{" 1", std::nullopt}, Case{"9223372036854775807", INT64_MAX},
          Case{"-9223372036854775808", INT64_MIN}, Case{"9223372036854775808", std::nullopt}}) {
        EXPECT_EQ(badge_number(std::optional<std::string>(c.text)), c.number) << c.text;
    }
}

TEST(SmallCommands, ZoomNavigationThemeAndQuit) {
    // The percentage is divided by 100 and held between 0.3 and 2.0: 250 would be 2.5 and becomes
    // 2.0, and 10 would be 0.1 and becomes 0.3.
    EXPECT_EQ(zoom_factor(250), 2.0);
    EXPECT_EQ(zoom_factor(10), 0.3);
    EXPECT_EQ(zoom_factor(100), 1.0);
    EXPECT_EQ(navigate_action("reload").value(), NavigateAction::Reload);
    EXPECT_EQ(navigate_action("back").value(), NavigateAction::Back);
    EXPECT_EQ(navigate_action("forward").value(), NavigateAction::Forward);
    // Names match by exact case, and the error quotes the text as it was given.
    EXPECT_EQ(navigate_action("Reload").error(),
              "Unknown webview_navigate action 'Reload' (expected reload|back|forward)");
    EXPECT_TRUE(is_dark_mode("dark"));
    EXPECT_FALSE(is_dark_mode("DARK"));
    EXPECT_FALSE(is_dark_mode("light"));
    // The two results differ in a single bit: 63 is 31 plus 32.
    EXPECT_EQ(quit_save_flags(false), 31);
    EXPECT_EQ(quit_save_flags(true), 63);
}

}  // namespace
}  // namespace kezo
