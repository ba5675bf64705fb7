// The asset table the build generated from the staged content folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "context/built_in.h"
#include "vessa/serve.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are on disk, which the byte comparisons need. A file that
// cannot be opened reads as empty, so it shows up as a content mismatch and not as an error of its
// own.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> staged_paths() {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(KEZO_CONTENT_DIR)) {
        if (entry.is_regular_file()) {
            // Gives the key form the table uses: a leading slash and forward slashes on each
            // platform, as in "/fonts/PressStart2P-Regular.ttf". Folders themselves are not
            // listed.
            paths.insert("/" + fs::relative(entry.path(), KEZO_CONTENT_DIR).generic_string());
        }
    }
    return paths;
}

TEST(BuiltInAssets, HoldExactlyTheStagedFilesEachInItsOwnSlot) {
    const vessa::AssetTable table = kezo::context::built_in_assets();
    const std::vector<vessa::AssetEntry> entries = table.iterate();
    std::set<std::string> table_paths;
    for (std::size_t slot = 0; slot < entries.size(); ++slot) {
        const std::string path(entries[slot].path);
        table_paths.insert(path);
        // The hash of each path names its own slot: found on the first comparison.
        const auto* found = table.path_map().lookup(path);
        ASSERT_NE(found, nullptr) << path;
        // Pointer equality ties the entry to this slot; equal text alone would not show that
        // iteration order and slot order agree.
        EXPECT_EQ(found, &table.path_map().entries[slot]) << path;

        std::optional<std::vector<std::uint8_t>> plain = table.get(path);
        ASSERT_TRUE(plain.has_value()) << path;
        // The leading slash has to go, because joining a path that starts at the root would drop
        // the content folder in front of it.
        EXPECT_EQ(*plain, read_file(fs::path(KEZO_CONTENT_DIR) / path.substr(1))) << path;
    }
    // The set merges repeated paths, so equal sizes mean that no path is in the table twice.
    EXPECT_EQ(table_paths.size(), entries.size());
    EXPECT_EQ(table_paths, staged_paths());
    EXPECT_FALSE(table.get("/not-in-the-table.html").has_value());
    EXPECT_TRUE(table.script_sources("/index.html").empty());
}

// The set is compared in both directions, so adding, renaming or removing a built-in file means
// changing this list, and the type list in the next test should follow.
TEST(BuiltInAssets, HoldTheEightFilesOfTheProgramWithTheStoredBuilder) {
    const std::set<std::string> expected = {
        "/index.html",
        "/game.html",
        "/ombel_icon_8bit.png",
        "/fresh_powder_loop_3min.wav",
        "/fresh_powder_avalanche.wav",
        "/fresh_powder_loop_3min.ogg",
        "/fonts/PressStart2P-Regular.ttf",
        "/cli.js",
    };
    const vessa::AssetTable table = kezo::context::built_in_assets();
    std::set<std::string> paths;
    for (const vessa::AssetEntry& entry : table.iterate()) {
        paths.insert(std::string(entry.path));
    }
    EXPECT_EQ(paths, expected);
    // The stored builder is the source file as it is, byte for byte.
    EXPECT_EQ(table.get("/cli.js"), read_file(fs::path(KEZO_SOURCE_DIR) / "dist" / "cli.js"));
}

TEST(BuiltInAssets, EveryFileIsServedWithItsType) {
    const std::map<std::string, std::string> expected_types = {
        {"/index.html", "text/html"},
        {"/game.html", "text/html"},
        {"/ombel_icon_8bit.png", "image/png"},
        {"/fresh_powder_loop_3min.wav", "audio/x-wav"},
        {"/fresh_powder_avalanche.wav", "audio/x-wav"},
        {"/fresh_powder_loop_3min.ogg", "audio/ogg"},
        {"/fonts/PressStart2P-Regular.ttf", "application/font-sfnt"},
        {"/cli.js", "text/javascript"},
    };
    const vessa::AssetTable table = kezo::context::built_in_assets();
    for (const vessa::AssetEntry& entry : table.iterate()) {
        const std::string path(entry.path);
        vessa::ServeResponse response = vessa::serve("vessa://localhost" + path, table);
        EXPECT_EQ(response.status, 200) << path;
        auto expected = expected_types.find(path);
        // A file without a listed type still has its status and body checked; only the type check
        // is skipped.
        if (expected != expected_types.end()) {
            EXPECT_EQ(response.content_type, expected->second) << path;
        }
        EXPECT_EQ(response.body, table.get(path)) << path;
    }
}

}  // namespace
