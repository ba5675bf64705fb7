/*
 * Sends hand-made asset tables through vessa::serve and checks status, content type and body, then
 * tests request_path and content_type_for on their own. The builders wav_bytes and site_files
 * return fresh data on each call, so the tests share no state. Most expectations sit in case
 * tables walked by a loop, and each check there prints its address or path so that a failing row
 * can be told from the others. Fallbacks need a splash page in the table, so one test leaves that
 * page out and expects status 500.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asset_fixture.h"
#include "vessa/serve.h"

namespace {

using namespace std::string_view_literals;

// Gives just enough of a WAV to be recognised by its leading bytes; no samples or complete format
// chunk follow.
std::vector<std::uint8_t> wav_bytes() {
    // The sv suffix carries the literal's full length of 16 bytes. Measured as a C string it would
    // end at the first zero, after five bytes.
    std::vector<std::uint8_t> wav = test::bytes_of("RIFF\x24\x00\x00\x00WAVEfmt "sv);
    // Adds 48 zero bytes to the 16 of the header.
    wav.resize(64, 0);
    return wav;
}

// Keys start with a slash and keep their exact case and accents, which the lookups depend on. The
// row with the extra true flag is the entry that the address test expects to be treated as absent.
std::vector<test::FixtureFile> site_files() {
    std::vector<std::uint8_t> png = test::bytes_of("\x89PNG\r\n\x1a\n");
    // Eight signature bytes followed by 32 filler bytes of value 1. The signature holds no zero
    // byte, so a plain literal is enough here.
    png.resize(40, 1);
    // Eight bytes in all, the number that the font check compares with the body size.
    std::vector<std::uint8_t> ttf = {0x00, 0x01, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x80};
    return {
        {"/index.html", test::bytes_of("<!doctype html><title>splash</title>")},
        {"/game.html", test::bytes_of("<!doctype html><title>game</title>")},
        {"/fresh_powder_loop_3min.wav", wav_bytes()},
        {"/fonts/PressStart2P-Regular.ttf", ttf},
        {"/ombel_icon_8bit.png", png},
        {"/fresh_powder_loop_3min.ogg", test::bytes_of("OggS\x00\x02rest"sv)},
        {"/cli.js", test::bytes_of("#!/usr/bin/env node\nconsole.log(1);\n")},
        {"/docs/index.html", test::bytes_of("<p>docs</p>")},
        {"/broken.html", test::bytes_of("stored without compression"), true},
        {"/café.txt", test::bytes_of("accent")},
    };
}

// Covers lookup order as well as decoding: /game finds game.html and /docs finds docs/index.html,
// while /Game.html ends at the splash page because case counts. Query, fragment and a trailing
// slash do not change which file is found.
TEST(Serve, AddressesResolveToTheFilesAndFallbacks) {
    test::FixtureTable fixture(site_files());
    struct Case {
        const char* address;
        const char* body_mark;  // text the body must contain
        const char* type;
    };
    // An address that matches no file still expects status 200, since the splash page answers for
    // it. Its type is then text/html, even for a name such as file.css.
    const Case cases[] = {
        {"vessa://localhost", "splash", "text/html"},
        {"vessa://localhost/", "splash", "text/html"},
        {"vessa://localhost/index.html", "splash", "text/html"},
        {"vessa://localhost/game.html", "game", "text/html"},
        {"vessa://localhost/game.html?x", "game", "text/html"},
        {"vessa://localhost/game.html#top", "game", "text/html"},
        {"vessa://localhost/game.html/", "game", "text/html"},
        {"vessa://localhost/game", "game", "text/html"},
        {"vessa://localhost/Game.html", "splash", "text/html"},
        {"vessa://localhost/docs", "docs", "text/html"},
        {"vessa://localhost/docs/", "docs", "text/html"},
        {"vessa://localhost/fresh%5Fpowder_loop_3min.wav", "RIFF", "audio/x-wav"},
        {"vessa://localhost/fresh_powder_loop_3min.wav", "RIFF", "audio/x-wav"},
        {"vessa://localhost/fresh_powder_loop_3min.ogg", "OggS", "audio/ogg"},
        {"vessa://localhost/ombel_icon_8bit.png", "PNG", "image/png"},
        {"vessa://localhost/cli.js", "console.log", "text/javascript"},
        {"vessa://localhost/caf%C3%A9.txt", "accent", "text/plain"},
        // A corrupt entry is absent: the next key is tried, here the splash.
        {"vessa://localhost/broken.html", "splash", "text/html"},
        {"vessa://localhost/broken", "splash", "text/html"},
        {"vessa://localhost/no/such/file.css", "splash", "text/html"},
        {"vessa://localhost/%ZZ", "splash", "text/html"},
        {"/game.html", "game", "text/html"},
    };
    for (const Case& c : cases) {
        vessa::ServeResponse response = vessa::serve(c.address, fixture.table());
        // Built from the iterator pair, so zero bytes inside the WAV and Ogg bodies do not cut the
        // text short.
        std::string body(response.body.begin(), response.body.end());
        EXPECT_EQ(response.status, 200) << c.address;
        // The mark is what tells a direct hit from a fallback: game.html and the splash page share
        // the same status and type.
        EXPECT_NE(body.find(c.body_mark), std::string::npos) << c.address;
        EXPECT_EQ(response.content_type, c.type) << c.address;
    }

    // Checked outside the table because these bytes contain no text mark to search for; type and
    // size take its place.
    vessa::ServeResponse font =
        vessa::serve("vessa://localhost/fonts/PressStart2P-Regular.ttf", fixture.table());
    EXPECT_EQ(font.status, 200);
    EXPECT_EQ(font.content_type, "application/font-sfnt");
    EXPECT_EQ(font.body.size(), 8u);
}

// A file that exists is served without any splash page, which shows that the 500 comes from the
// failed fallback and not from the table as a whole.
TEST(Serve, WithoutTheSplashPageAnythingMissingIs500) {
    test::FixtureTable fixture({{"/game.html", test::bytes_of("game")}});
    EXPECT_EQ(vessa::serve("vessa://localhost/game.html", fixture.table()).status, 200);
    vessa::ServeResponse missing = vessa::serve("vessa://localhost/other", fixture.table());
    EXPECT_EQ(missing.status, 500);
    EXPECT_TRUE(missing.body.empty());

    // With no entries, even a direct request for index.html fails, because the file asked for and
    // its fallback are the same missing key.
    vessa::AssetTable empty;
    EXPECT_EQ(vessa::serve("vessa://localhost/", empty).status, 500);
    EXPECT_EQ(vessa::serve("vessa://localhost/index.html", empty).status, 500);
}

// The expected paths have no leading slash, and an empty path becomes index.html, also when a
// query follows the host directly.
TEST(Serve, RequestPathDecoding) {
    struct Case {
        const char* address;
        const char* path;
    };
    // Escapes are decoded once: %41%62 gives Ab and %2F gives a real slash. An incomplete escape
    // such as %4 stays as written. The byte from %FF is not valid UTF-8, so U+FFFD takes its
    // place, written here as its three bytes.
    const Case cases[] = {
        {"vessa://localhost", "index.html"},
        {"vessa://localhost/", "index.html"},
        {"vessa://localhost?q=1", "index.html"},
        {"vessa://localhost/a/b/", "a/b"},
        {"vessa://localhost/a%2Fb", "a/b"},
        {"vessa://localhost/%41%62", "Ab"},
        {"vessa://localhost/100%", "100%"},
        {"vessa://localhost/%4", "%4"},
        {"vessa://localhost/%FF.txt", "\xEF\xBF\xBD.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vessa::request_path(c.address), c.path) << c.address;
    }
    // Kept out of the table because a const char* expectation would end at the zero byte. The
    // explicit length of 3 keeps the b after it in the comparison.
    EXPECT_EQ(vessa::request_path("vessa://localhost/a%00b"), std::string("a\0b", 3));
}

// With no known signature the last extension decides, so a.tar.json is JSON. An unknown or absent
// extension gives text/html, while .bin gives application/octet-stream.
TEST(Serve, ContentTypeByLeadingBytesThenExtension) {
    struct Case {
        const char* path;
        std::vector<std::uint8_t> body;
        const char* type;
    };
    // Matches no signature, so the rows that use it test the extension alone.
    const std::vector<std::uint8_t> text = test::bytes_of("plain words");
    const std::vector<std::uint8_t> png = test::bytes_of("\x89PNG\r\n\x1a\n....");
    const Case cases[] = {
        {"/x.png", png, "image/png"},
        {"/x.txt", png, "image/png"},      // the bytes win over the name
        {"/x.svg", png, "image/svg+xml"},  // except for SVG
        {"/x.wav", wav_bytes(), "audio/x-wav"},
        {"/x.bin", text, "application/octet-stream"},
        {"/x.css", text, "text/css"},
        {"/x.less", text, "text/css"},
        {"/x.sass", text, "text/css"},
        {"/x.styl", text, "text/css"},
        {"/x.csv", text, "text/csv"},
        {"/x.html", text, "text/html"},
        {"/x.ico", text, "image/vnd.microsoft.icon"},
        {"/x.js", text, "text/javascript"},
        {"/x.mjs", text, "text/javascript"},
        {"/x.json", text, "application/json"},
        {"/x.jsonld", text, "application/ld+json"},
        {"/x.mp4", text, "video/mp4"},
        {"/x.rtf", text, "application/rtf"},
        {"/x.svg", text, "image/svg+xml"},
        {"/x.txt", text, "text/plain"},
        {"/x.unknown", text, "text/html"},
        {"/noextension", text, "text/html"},
        {"/a.tar.json", text, "application/json"},
        {"/x.woff2", test::bytes_of("wOF2...."), "application/font-woff"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vessa::content_type_for(c.path, c.body), c.type) << c.path;
    }
}

}  // namespace
