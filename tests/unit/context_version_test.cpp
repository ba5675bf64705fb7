/*
 * Parses version texts and checks three things: which texts are accepted, that an accepted one
 * prints back unchanged, and how two versions rank. Parsed values are passed to compare_precedence
 * in both directions, so an ordering that holds only one way would be caught. Ranking and equality
 * are separate relations here, and the last test keeps them apart.
 */
#include <string>

#include <gtest/gtest.h>

#include "vessa/context_version.h"

namespace {

TEST(Version, ReadsValidVersions) {
    auto plain = vessa::parse_version("1.0.0");
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->major, 1u);
    EXPECT_EQ(plain->minor, 0u);
    EXPECT_EQ(plain->patch, 0u);
    EXPECT_TRUE(plain->pre.empty());
    EXPECT_TRUE(plain->build.empty());

    auto full = vessa::parse_version("10.20.30-rc.1.x-y+build.001.sha-5");
    ASSERT_TRUE(full.ok()) << full.error();
    // Identifiers are split at dots only, so the hyphen inside x-y stays part of one identifier.
    EXPECT_EQ(full->pre, (std::vector<std::string>{"rc", "1", "x-y"}));
    EXPECT_EQ(full->build, (std::vector<std::string>{"build", "001", "sha-5"}));
    EXPECT_EQ(full->to_string(), "10.20.30-rc.1.x-y+build.001.sha-5");

    // The largest 64-bit number must still fit. One more, 18446744073709551616, is in the refused
    // list below, so the two texts pin the overflow limit exactly.
    auto huge = vessa::parse_version("18446744073709551615.0.0");
    ASSERT_TRUE(huge.ok());
    EXPECT_EQ(huge->major, UINT64_MAX);
}

TEST(Version, RefusesInvalidVersions) {
    // Leading zeros are refused in the three numbers and in numeric pre-release identifiers such
    // as 1.0.0-01, yet build identifiers may have them: build.001 is accepted above. Surrounding
    // blanks are not trimmed.
    for (const char* text : {"",
                             "1",
                             "1.0",
                             "1.0.0.0",
                             "01.0.0",
                             "1.00.0",
                             "1.0.00",
                             "v1.0.0",
                             " 1.0.0",
                             "1.0.0 ",
                             "1.0.0-",
                             "1.0.0+",
                             "1.0.0-01",
                             "1.0.0-a..b",
                             "1.0.0-a_b",
                             "1.0.0+a..b",
                             "a.b.c",
                             "-1.0.0",
                             "1.-0.0",
                             "18446744073709551616.0.0",
                             "1.0.0+build+again"}) {
        EXPECT_FALSE(vessa::parse_version(text).ok()) << text;
    }
}

// Numeric identifiers compare as numbers, so beta.2 is below beta.11 although text order would
// reverse them. A pre-release ranks below its plain release.
TEST(Version, PrecedenceOrder) {
    // Each is below the next.
    const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                             "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                             "1.1.0",       "2.0.0",         "10.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        auto low = vessa::parse_version(ordered[i]);
        auto high = vessa::parse_version(ordered[i + 1]);
        ASSERT_TRUE(low.ok() && high.ok());
        EXPECT_TRUE(vessa::compare_precedence(low.value(), high.value()) < 0)
            << ordered[i] << " < " << ordered[i + 1];
        EXPECT_TRUE(vessa::compare_precedence(high.value(), low.value()) > 0);
    }
    // Build identifiers do not count for precedence, so these two compare as 0, but equality still
    // sees the difference.
    auto a = vessa::parse_version("1.0.0+a");
    auto b = vessa::parse_version("1.0.0+b");
    EXPECT_TRUE(vessa::compare_precedence(a.value(), b.value()) == 0);
    EXPECT_NE(a.value(), b.value());
    EXPECT_EQ(vessa::parse_version("1.0.0").value(), vessa::parse_version("1.0.0").value());
}

}  // namespace
