/*
 * Pins how the configuration is read, copied and written back. Most tests take the compiled-in
 * JSON, change one thing and read it again, so each failure comes from that one change. Text input
 * gives errors with a line and column, while the readers for single parts take a parsed value and
 * give the bare message. Later tests cover the positional array forms, the defaults, the
 * serialised window and the deep copy.
 */
#include "util/config.h"

#include <string>

#include <gtest/gtest.h>

#include "startup/startup_config.h"

namespace kezo {
namespace {

using nlohmann::json;

// Parses afresh on each call, so a test can edit its result freely. The parsed object keeps its
// keys sorted, not in the order of the text.
json compiled() {
    return json::parse(compiled_kezo_json());
}

// The compiled-in text with one edit, read back as text so positions are real.
std::string read_error(const json& text_value) {
    Result<KezoConfig> config = read_kezo_config(std::string_view(text_value.dump()));
    EXPECT_FALSE(config) << "expected a failure for " << text_value.dump();
    // Success gives an empty string, so the caller's comparison fails as well and the test goes
    // on.
    return config ? std::string() : config.error();
}

TEST(KezoConfigReader, CompiledInTextReads) {
    ReaderError error;
    Result<KezoConfig> config = read_kezo_config(compiled_kezo_json(), &error);
    ASSERT_TRUE(config) << config.error();
    ASSERT_EQ(config->windows.size(), 1u);
    const WindowConfig& w = config->windows[0];
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.url_type, "local");
    EXPECT_EQ(w.title, std::optional<std::string>("Ombel Hollen"));
    EXPECT_EQ(w.width, 1200);
    EXPECT_EQ(w.height, 780);
    EXPECT_TRUE(w.resizable);
    EXPECT_TRUE(w.restore_last_url);
    EXPECT_FALSE(w.transparent_title_bar);
    EXPECT_FALSE(w.navigation_buttons);
    EXPECT_TRUE(w.site_styles);
    EXPECT_EQ(w.zoom, 100u);
    EXPECT_FALSE(config->launch_at_login);
    EXPECT_TRUE(config->content_blocking.empty());
    EXPECT_FALSE(config->system_tray.linux);
    EXPECT_TRUE(config->system_tray.windows);
    EXPECT_EQ(config->system_tray_path, "png/ombel-hollen_512.png");
    EXPECT_EQ(config->user_agent.linux,
              "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) "
              "Version/26.0 Safari/605.1.15");
    EXPECT_FALSE(config->user_script);
    EXPECT_FALSE(config->use_app_identifier);
}

TEST(KezoConfigReader, MissingRequiredAndOptionalKeys) {
    json text = compiled();
    text.erase("proxy_url");
    // rfind with position 0 tests for a prefix. The column is left open because it moves with any
    // change to the compiled-in text.
    EXPECT_EQ(read_error(text).rfind("missing field `proxy_url` at line 1 column ", 0), 0u);

    json optional = compiled();
    optional.erase("download_dir");
    Result<KezoConfig> config = read_kezo_config(std::string_view(optional.dump()));
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->download_dir, "");
}

TEST(KezoConfigReader, MessagesCarryTheLineAndColumnWhereReadingStopped) {
    // A copy of the compiled-in text without proxy_url: reading stops after the closing brace.
    std::string text(compiled_kezo_json());
    // Needs the exact indentation and trailing comma of the compiled-in text; the assertion below
    // stops the test if that layout changes.
    std::size_t at = text.find("  \"proxy_url\": \"\",\n");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, std::string("  \"proxy_url\": \"\",\n").size());
    std::size_t lines = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    Result<KezoConfig> config = read_kezo_config(std::string_view(text));
    ASSERT_FALSE(config);
    // The text ends "}\n": the brace is on the last line but one, in column 1.
    EXPECT_EQ(config.error(),
              "missing field `proxy_url` at line " + std::to_string(lines - 1) + " column 1");

    ReaderError error;
    Result<KezoConfig> dup =
        read_kezo_config(std::string_view("{\"windows\": [],\n  \"windows\": []}"), &error);
    ASSERT_FALSE(dup);
    EXPECT_EQ(error.message, "duplicate field `windows`");
    EXPECT_EQ(error.position.line, 2u);
    // Two spaces and the nine characters of the quoted key make 11, so reading stops at the end of
    // the repeated key, before its value.
    EXPECT_EQ(error.position.column, 11u);

    Result<KezoConfig> syntax =
        read_kezo_config(std::string_view("{\n  \"windows\": [,]}"), &error);
    ASSERT_FALSE(syntax);
    EXPECT_EQ(error.position.line, 2u);
    // For a syntax error the line is pinned but the column is not.
    EXPECT_NE(syntax.error().find(" at line 2 column "), std::string::npos) << syntax.error();
}

// One change to the first window and its outcome. The name becomes part of the test name, so it
// must be unique and hold only letters, digits and underscores.
struct WindowEdit {
    const char* name;
    const char* key;
    json value;
    const char* message;  // empty: reads
};

class WindowFieldTable : public testing::TestWithParam<WindowEdit> {};

TEST_P(WindowFieldTable, ValueRules) {
    const WindowEdit& edit = GetParam();
    json text = compiled();
    // Replaces the key or adds it if absent, which is how the row with an unknown key gets in.
    text["windows"][0][edit.key] = edit.value;
    Result<KezoConfig> config = read_kezo_config(std::string_view(text.dump()));
    if (std::string(edit.message).empty()) {
        EXPECT_TRUE(config) << config.error();
        return;
    }
    ASSERT_FALSE(config);
    // Cuts off the position, which depends on the length of the edited text, and compares the rest
    // in full.
    EXPECT_EQ(config.error().substr(0, config.error().find(" at line ")), edit.message);
}

// zoom must fit 32 unsigned bits, so 4294967295 reads and 4294967296 does not. A float field takes
// an integer, as width 640 shows, but not a boolean. null is allowed for title and refused for
// url, and an unknown key is skipped together with its nested value.
INSTANTIATE_TEST_SUITE_P(
    Values, WindowFieldTable,
    testing::Values(
        WindowEdit{"zoom_fraction", "zoom", 125.5,
                   "invalid type: floating point `125.5`, expected u32"},
        WindowEdit{"zoom_negative", "zoom", -1, "invalid value: integer `-1`, expected u32"},
        WindowEdit{"zoom_too_large", "zoom", 4294967296ull,
                   "invalid value: integer `4294967296`, expected u32"},
        WindowEdit{"zoom_max", "zoom", 4294967295ull, ""},
        WindowEdit{"title_null", "title", nullptr, ""},
        WindowEdit{"title_number", "title", 5, "invalid type: integer `5`, expected a string"},
        WindowEdit{"url_null", "url", nullptr, "invalid type: null, expected a string"},
        WindowEdit{"bool_as_string", "resizable", "yes",
                   "invalid type: string \"yes\", expected a boolean"},
        WindowEdit{"width_as_bool", "width", true, "invalid type: boolean `true`, expected f64"},
        WindowEdit{"width_integer", "width", 640, ""},
        WindowEdit{"unknown_key_skipped", "no_such_key", json::object({{"x", json::array()}}), ""}),
    [](const testing::TestParamInfo<WindowEdit>& info) { return std::string(info.param.name); });

TEST(KezoConfigReader, TitleNullReadsAsAbsent) {
    json text = compiled();
    text["windows"][0]["title"] = nullptr;
    Result<KezoConfig> config = read_kezo_config(text);
    ASSERT_TRUE(config) << config.error();
    EXPECT_FALSE(config->windows[0].title);
}

TEST(KezoConfigReader, DownloadDirNullRefused) {
    json text = compiled();
    // null is not the same as a missing key here: without download_dir the field reads as an empty
    // string, but an explicit null is an error.
    text["download_dir"] = nullptr;
    EXPECT_EQ(read_error(text).rfind("invalid type: null, expected a string at line 1 column ", 0),
              0u);
}

TEST(KezoConfigReader, DuplicateFieldInsideAWindow) {
    std::string text(compiled_kezo_json());
    std::size_t at = text.find("\"restore_last_url\": true,");
    ASSERT_NE(at, std::string::npos);
    // The edit is made in the text because a parsed JSON object cannot hold the same key twice.
    text.insert(at, "\"restore_last_url\": false, ");
    Result<KezoConfig> config = read_kezo_config(std::string_view(text));
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().rfind("duplicate field `restore_last_url` at line ", 0), 0u);
}

TEST(KezoConfigReader, WrongShapes) {
    // The input is six characters long with its quotes, so column 6 is its last character.
    EXPECT_EQ(read_kezo_config(std::string_view("\"text\"")).error(),
              "invalid type: string \"text\", expected struct KezoConfig at line 1 column 6");
    json text = compiled();
    text["windows"] = json::array({5});
    EXPECT_EQ(read_error(text).rfind("invalid type: integer `5`, expected struct WindowConfig", 0),
              0u);
    text = compiled();
    text["windows"] = json::object();
    EXPECT_EQ(read_error(text).rfind("invalid type: map, expected a sequence", 0), 0u);
}

TEST(KezoConfigReader, ArrayForms) {
    json config = compiled();
    // In array form the position names the field, so this order is part of the accepted format.
    // These five are required; the fields after them may be left off and take their defaults.
    json five = json::array({config["windows"], config["user_agent"], config["system_tray"],
                             config["system_tray_path"], config["proxy_url"]});
    Result<KezoConfig> read = read_kezo_config(std::string_view(five.dump()));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->download_dir, "");
    EXPECT_FALSE(read->multi_window);
    EXPECT_TRUE(read->content_blocking.empty());

    json four = five;
    // Drops proxy_url, the last required element, which leaves one too few.
    four.erase(4);
    EXPECT_EQ(
        read_error(four).rfind("invalid length 4, expected struct KezoConfig with 11 elements", 0),
        0u);

    json twelve = five;
    // Five and seven make twelve, one more than the eleven fields. The last value exists only to
    // go over the limit.
    for (json extra :
         {json(""), json(false), json(false), json(false), json(false), json::array(), json(1)}) {
        twelve.push_back(extra);
    }
    EXPECT_EQ(read_error(twelve).rfind(
                  "invalid length 12, expected struct KezoConfig with 11 elements", 0),
              0u);
}

TEST(PlatformSpecificReader, ArrayAndObjectForms) {
    // The positions are macos, linux, windows, so the single true lands on linux.
    Result<PlatformSpecific<bool>> tray =
        read_platform_specific_bool(json::array({false, true, false}));
    ASSERT_TRUE(tray);
    EXPECT_FALSE(tray->macos);
    EXPECT_TRUE(tray->linux);
    EXPECT_FALSE(tray->windows);

    Result<PlatformSpecific<bool>> short_tray = read_platform_specific_bool(json::array({true}));
    EXPECT_EQ(short_tray.error(),
              "invalid length 1, expected struct PlatformSpecific with 3 elements");

    Result<PlatformSpecific<std::string>> agents =
        read_platform_specific_string(json{{"macos", "m"}, {"windows", "w"}});
    // An object may not leave out a platform, just as the array form may not be short.
    EXPECT_EQ(agents.error(), "missing field `linux`");
}

TEST(WindowConfigReader, DefaultsOfOptionalFields) {
    json window = compiled()["windows"][0];
    for (const char* key : {"restore_last_url", "title", "zoom", "min_width", "new_window"}) {
        window.erase(key);
    }
    Result<WindowConfig> read = read_window_config(window);
    ASSERT_TRUE(read) << read.error();
    // Defaults are not always the zero of the type: an absent restore_last_url means true and an
    // absent zoom means 100.
    EXPECT_TRUE(read->restore_last_url);
    EXPECT_FALSE(read->title);
    EXPECT_EQ(read->zoom, 100u);
    EXPECT_EQ(read->min_width, 0);
    EXPECT_FALSE(read->new_window);

    // url_type has no default, unlike the keys erased above, so leaving it out is an error.
    window.erase("url_type");
    EXPECT_EQ(read_window_config(window).error(), "missing field `url_type`");
}

TEST(SerializeWindowConfig, AllKeysSortedWithFloatFractions) {
    Result<KezoConfig> config = read_kezo_config(compiled_kezo_json());
    ASSERT_TRUE(config);
    json out = serialize_window_config(config->windows[0]);
    // A new window field changes this count, so it has to be raised along with the serialiser.
    EXPECT_EQ(out.size(), 31u);
    std::string text = out.dump();
    EXPECT_EQ(
        text.rfind("{\"activation_shortcut\":\"\",\"always_on_top\":false,\"dark_mode\":false", 0),
        0u);
    // Float fields keep a fraction even for whole values, while zoom stays an integer. The brace
    // after 100 shows that zoom is the last key in sorted order.
    EXPECT_NE(text.find("\"width\":1200.0"), std::string::npos);
    EXPECT_NE(text.find("\"min_height\":0.0"), std::string::npos);
    EXPECT_NE(text.find("\"zoom\":100}"), std::string::npos);
    EXPECT_NE(text.find("\"url_type\":\"local\",\"width\""), std::string::npos);
    EXPECT_NE(text.find("\"title\":\"Ombel Hollen\""), std::string::npos);

    WindowConfig untitled = config->windows[0];
    untitled.title.reset();
    // A missing title is written as null; the key is not dropped.
    EXPECT_TRUE(serialize_window_config(untitled)["title"].is_null());
}

TEST(CloneKezoConfig, IsIndependent) {
    Result<KezoConfig> config = read_kezo_config(compiled_kezo_json());
    ASSERT_TRUE(config);
    KezoConfig copy = clone_kezo_config(config.value());
    // Changes a string inside the window list and the length of another list, so a copy that
    // shared either one would show in the original.
    copy.windows[0].url = "changed";
    copy.content_blocking.push_back("x");
    EXPECT_EQ(config->windows[0].url, "index.html");
    EXPECT_TRUE(config->content_blocking.empty());
    EXPECT_EQ(clone_kezo_config(config.value()).user_agent.macos, config->user_agent.macos);
}

}  // namespace
}  // namespace kezo
