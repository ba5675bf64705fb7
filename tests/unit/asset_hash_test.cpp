/*
 * Checks the path lookup from the bottom up: first the SipHash values, then the split of a hash
 * into three 32-bit parts, then the slots derived from those parts, and last whole tables that
 * store compressed contents. The generator and the table must agree on hash and slot, so a change
 * in a lower layer tends to show in the tests after it as well. Synthetic paths and counting bytes
 * keep the inputs the same on each run.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asset_fixture.h"
#include "perfect_hash.h"
#include "vessa/asset_hash.h"
#include "vessa/asset_table.h"

namespace {

// Byte i is i modulo 256, so the values would wrap to 0 at index 256; the longest message used
// here has 64 bytes.
std::vector<std::uint8_t> counting_bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

// The key bytes 00 to 0f read as two little-endian words, which puts byte 00 lowest in the first
// word.
constexpr std::uint64_t reference_k0 = 0x0706050403020100ULL;
constexpr std::uint64_t reference_k1 = 0x0f0e0d0c0b0a0908ULL;

TEST(SipHash, ReferenceVectorsOfTheTwoFourForms) {
    // Key 00..0f, message 00..(n-1): the published reference vectors.
    EXPECT_EQ(vessa::siphash64(2, 4, reference_k0, reference_k1, counting_bytes(0)),
              0x726fdb47dd0e0e31ULL);
    EXPECT_EQ(vessa::siphash64(2, 4, reference_k0, reference_k1, counting_bytes(15)),
              0xa129ca6149be45e5ULL);
    vessa::Hash128 wide = vessa::siphash128(2, 4, reference_k0, reference_k1, counting_bytes(0));
    EXPECT_EQ(wide.h1, 0xe6a825ba047f81a3ULL);
    EXPECT_EQ(wide.h2, 0x930255c71472f66dULL);
}

TEST(SipHash, OneThreeRoundsMatchAnIndependentImplementation) {
    // SipHash-1-3 (64-bit output, zero key) as computed by a widely used
    // runtime's string hash with its randomisation turned off.
    struct Case {
        std::vector<std::uint8_t> message;
        std::uint64_t expected;
    };
    // The lengths sit around the 8-byte word SipHash works in: 7 bytes fit in the final block
    // beside the length, 8 make one full word and leave no tail, and 11 and 15 mix a full word
    // with a tail.
    const Case cases[] = {
        {test::bytes_of("a"), 0x407448d2b89b1813ULL},
        {test::bytes_of("abcdefg"), 0x6db12aae9070f506ULL},
        {test::bytes_of("abcdefgh"), 0x3f7b849c0b8e35eaULL},
        {test::bytes_of("/index.html"), 0x400c586a6e2df20aULL},
        {counting_bytes(15), 0xf30eb725bb91c9eaULL},
        {counting_bytes(64), 0x75e05fd5bbc870c6ULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vessa::siphash64(1, 3, 0, 0, c.message), c.expected) << c.message.size();
    }
}

TEST(SipHash, PathHashSplitsTheTwoHalves) {
    const std::string path = "/game.html";
    vessa::Hash128 h = vessa::siphash13_128(
        0, 42, {reinterpret_cast<const std::uint8_t*>(path.data()), path.size()});
    vessa::PathHash split = vessa::hash_path(42, path);
    // If h1 were 0x1122334455667788, g would be 0x11223344 and f1 0x55667788; f2 is the low half
    // of h2.
    EXPECT_EQ(split.g, static_cast<std::uint32_t>(h.h1 >> 32));
    EXPECT_EQ(split.f1, static_cast<std::uint32_t>(h.h1));
    EXPECT_EQ(split.f2, static_cast<std::uint32_t>(h.h2));
    // The key is the second key word: another key gives another hash.
    EXPECT_NE(vessa::hash_path(43, path).f1, split.f1);
}

// The index is part of each name, so the paths are distinct for any count. Index 0 gives
// "/file_0.png", 1 gives "/assets/1/file_1.js" and 20 gives "/assets/3/file_20.png".
std::vector<std::string> synthetic_paths(std::size_t count) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) {
        std::string folder = i % 3 == 0 ? "/" : "/assets/" + std::to_string(i % 17) + "/";
        paths.push_back(folder + "file_" + std::to_string(i) + (i % 2 ? ".js" : ".png"));
    }
    return paths;
}

TEST(PerfectHash, EveryPathGetsItsOwnSlot) {
    for (std::size_t count : {1u, 2u, 8u, 97u, 400u}) {
        std::vector<std::string> paths = synthetic_paths(count);
        auto hash = assetgen::find_perfect_hash(paths);
        ASSERT_TRUE(hash.ok()) << hash.error();
        ASSERT_EQ(hash->order.size(), count);
        std::vector<bool> taken(count, false);
        for (std::size_t i = 0; i < count; ++i) {
            // The slot is computed with the runtime functions from the generator's key and
            // displacements, so this also proves that both sides agree.
            const std::uint32_t slot =
                vessa::slot_of(vessa::hash_path(hash->key, paths[i]), hash->displacements,
                               static_cast<std::uint32_t>(count));
            EXPECT_FALSE(taken[slot]) << paths[i];
            taken[slot] = true;
            // order is the inverse of the slot function: it leads from a slot back to the index of
            // the path in the input.
            EXPECT_EQ(hash->order[slot], i);
        }
    }
}

TEST(PerfectHash, SameSeedSameTableAndDuplicatesRefused) {
    std::vector<std::string> paths = synthetic_paths(50);
    auto first = assetgen::find_perfect_hash(paths);
    auto second = assetgen::find_perfect_hash(paths);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first->key, second->key);
    EXPECT_EQ(first->displacements, second->displacements);

    // The repeated path stands at the far end from its first copy, so a check of neighbours alone
    // would miss it.
    paths.push_back(paths.front());
    auto duplicate = assetgen::find_perfect_hash(paths);
    ASSERT_FALSE(duplicate.ok());
    EXPECT_NE(duplicate.error().find("listed twice"), std::string::npos);
}

TEST(AssetTable, MembersFoundWithOneComparisonOthersAbsent) {
    std::vector<test::FixtureFile> files;
    for (const std::string& path : synthetic_paths(300)) {
        files.push_back({path, test::bytes_of("content of " + path)});
    }
    test::FixtureTable fixture(files);
    const vessa::AssetTable& table = fixture.table();

    const auto& map = table.path_map();
    for (const test::FixtureFile& file : files) {
        // The slot the hash names holds the path itself: no probing.
        const auto* entry = map.lookup(file.path);
        ASSERT_NE(entry, nullptr) << file.path;
        EXPECT_EQ(entry->path, file.path);
        EXPECT_EQ(table.get(file.path), file.plain);
    }
    // A path outside the set can still hash to an occupied slot, so lookup has to compare the
    // text. Four of these are near misses of the member "/file_0.png": other case, no leading
    // slash, a trailing slash, or just the slash.
    for (const char* absent : {"", "/", "/file_0.PNG", "file_0.png", "/file_0.png/", "/nope"}) {
        EXPECT_EQ(map.lookup(absent), nullptr) << absent;
        EXPECT_FALSE(table.get(absent).has_value()) << absent;
    }
    std::vector<vessa::AssetEntry> all = table.iterate();
    ASSERT_EQ(all.size(), files.size());
    for (std::size_t slot = 0; slot < all.size(); ++slot) {
        // Compares addresses, not text: iteration must follow slot order, and looking up the path
        // in a slot must lead back to that same entry.
        EXPECT_EQ(&map.entries[slot].path, &map.lookup(all[slot].path)->path);
    }
}

TEST(AssetTable, EmptyTableHasNothing) {
    vessa::AssetTable table;
    EXPECT_FALSE(table.get("/index.html").has_value());
    EXPECT_TRUE(table.iterate().empty());
    EXPECT_TRUE(table.script_sources("/index.html").empty());
}

TEST(AssetTable, CorruptOrTruncatedStreamCountsAsAbsent) {
    std::vector<std::uint8_t> plain(100000);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // The cast keeps the low eight bits: for i = 1, 7919 >> 3 is 989, which is stored as 221.
        plain[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
    }
    std::vector<std::uint8_t> good = test::brotli(plain);
    EXPECT_EQ(vessa::brotli_decompress(good), plain);

    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 5);
    EXPECT_FALSE(vessa::brotli_decompress(truncated).has_value());
    // A complete stream followed by one more byte is refused, so decoding must use up the whole
    // input and not just reach the end of the stream.
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    EXPECT_FALSE(vessa::brotli_decompress(trailing).has_value());
    EXPECT_FALSE(vessa::brotli_decompress(test::bytes_of("not a brotli stream at all")));
    // An empty input is not a stream either.
    EXPECT_FALSE(vessa::brotli_decompress({}).has_value());
    // A stream of nothing is.
    EXPECT_EQ(vessa::brotli_decompress(test::brotli({})), std::vector<std::uint8_t>());
}

}  // namespace
