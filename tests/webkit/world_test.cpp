// The game's world in the real program: the main window of the real
// start-up shows the built-in game page from the asset table, and that page
// must build the same slope as node and Chromium do (the digest's expected
// values are shared with tests/js/world/digest.test.js and
// tests/browser/world.test.js).

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game_page.h"
#include "support.h"

namespace kezo {
namespace {

using nlohmann::json;
using testing::page_json;

vessa::App* g_app = nullptr;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

WebKitWebView* game_view() {
    return testing::game_view(*g_app, "worldKey");
}

TEST(World, DigestInTheProgramsOwnGamePageMatchesNodeAndChromium) {
    WebKitWebView* view = game_view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(page_json(view, "return location.href;"), "\"vessa://localhost/game.html\"");
    std::string digest = read_file(std::string(KEZO_SOURCE_DIR) + "/tests/js/world/digest.js");
    ASSERT_FALSE(digest.empty());
    std::optional<std::string> text = page_json(view, digest + "\nreturn worldDigest();");
    ASSERT_TRUE(text);
    json got = json::parse(json::parse(*text).get<std::string>());
    json want =
        json::parse(read_file(std::string(KEZO_SOURCE_DIR) + "/tests/js/world/digest.json"));
    EXPECT_EQ(got, want) << "web view: " << got.dump(2);
}

TEST(World, IntegerHashAndSeedAreExact) {
    WebKitWebView* view = game_view();
    ASSERT_NE(view, nullptr);
    std::optional<std::string> got = page_json(
        view,
        "return [hash(1, 2, 3), hash(2147483647, -2147483648, 7), hash(4294967301, 2.9, -3.9),"
        " strSeed('abc'), strSeed('daily-2026-12-18'), strSeed('\\u00e9')];");
    ASSERT_TRUE(got);
    json want = json::array({0.5932219938840717, 0.1727101223077625, 0.800554798450321, 440920331,
                             865836873, 1812687940});
    EXPECT_EQ(json::parse(*got), want);
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    kezo::g_app = &kezo::testing::start_on_game_page();
    return RUN_ALL_TESTS();
}
