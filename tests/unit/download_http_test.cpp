/*
 * Exercises the pure text rules around a download: which headers a request carries, which page
 * address may be kept, how a status code reads, and how command arguments are decoded. Values
 * unfit for a header or of a foreign origin come back as nullopt, while malformed arguments give
 * an error whose exact wording is checked. The decoding tests go from JSON text through a node to
 * the parameter struct.
 */
#include <gtest/gtest.h>

#include "app/download/download_http.h"
#include "app/download/download_params.h"

namespace kezo {
namespace {

// Turns a null pointer into an empty optional, because building a string from null is undefined.
// The target has to be a valid address, since its parse result is unwrapped without a check.
std::optional<std::string> referer(const char* referrer, const char* target) {
    std::optional<std::string> given;
    if (referrer != nullptr) {
        given = referrer;
    }
    return download_request_headers(std::nullopt, std::nullopt, given, parse_url(target).value())
        .referer;
}

TEST(DownloadRequestHeaders, ReferrerIsCutByOrigin) {
    struct Case {
        const char* referrer;
        const char* target;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"https://u:p@site.test/page?q=1#frag", "https://site.test/file",
         "https://site.test/page?q=1"},
        {"https://site.test/page?q=1", "https://cdn.test/file", "https://site.test/"},
        {"https://site.test:8443/page", "https://cdn.test/file", "https://site.test:8443/"},
        {"https://site.test/page", "http://site.test/file", std::nullopt},
        {"http://site.test/page", "https://cdn.test/file", "http://site.test/"},
        {"vessa://localhost/index.html", "https://site.test/", std::nullopt},
        {"not a url", "https://site.test/", std::nullopt},
        {nullptr, "https://site.test/", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(referer(c.referrer, c.target), c.expected)
            << (c.referrer ? c.referrer : "(none)") << " -> " << c.target;
    }
}

TEST(DownloadRequestHeaders, UserAgentAndCookieMustBeHeaderValues) {
    Url target = parse_url("https://site.test/").value();
    EXPECT_EQ(download_request_headers(std::nullopt, "Agent/1", std::nullopt, target).user_agent,
              "Agent/1");
    // A line break would end the header and turn the rest into a header of its own, so the whole
    // value is dropped instead of being cut.
    EXPECT_EQ(
        download_request_headers(std::nullopt, "bad\r\nX: y", std::nullopt, target).user_agent,
        std::nullopt);
    // Pairs keep their order and are joined with a semicolon and a space. No cookies means no
    // header at all, and a single line break in one value voids the complete header, not just that
    // pair.
    EXPECT_EQ(cookie_header_value({{"a", "1"}, {"b", "x y"}}), "a=1; b=x y");
    EXPECT_EQ(cookie_header_value({}), std::nullopt);
    EXPECT_EQ(cookie_header_value({{"a", "1\n"}}), std::nullopt);
}

TEST(SameOriginPageUrl, OnlyForHttpPagesOfTheSameOrigin) {
    const std::string page = "https://site.test/a?b#c";
    // The accepted page comes back whole, fragment included, unlike the Referer value above.
    EXPECT_EQ(same_origin_page_url(page, std::string("https://site.test/other")), page);
    EXPECT_EQ(same_origin_page_url(page, std::string("https://other.test/")), std::nullopt);
    // Both addresses are identical here, so it is the scheme that causes the refusal.
    EXPECT_EQ(same_origin_page_url(std::string("vessa://localhost/index.html"),
                                   std::string("vessa://localhost/index.html")),
              std::nullopt);
    EXPECT_EQ(same_origin_page_url(page, std::nullopt), std::nullopt);
    EXPECT_EQ(same_origin_page_url(std::nullopt, page), std::nullopt);
    EXPECT_EQ(same_origin_page_url(std::string("relative"), page), std::nullopt);
}

TEST(HttpStatusText, StandardPhraseOrUnknown) {
    EXPECT_EQ(http_status_text(404), "404 Not Found");
    EXPECT_EQ(http_status_text(302), "302 Found");
    EXPECT_EQ(http_status_text(418), "418 I'm a teapot");
    // A code without a standard phrase keeps its number in the text.
    EXPECT_EQ(http_status_text(599), "599 <unknown status code>");
}

TEST(DownloadFileParams, ObjectOrArrayOfFive) {
    // The JSON parser throws on malformed text, so the inputs have to be well-formed JSON; the
    // errors compared below come from the reader.
    auto read = [](const char* text) {
        return read_download_file_params(json_node_from_value(nlohmann::json::parse(text)));
    };
    // In the object form unknown keys such as other are ignored, and null for an optional field
    // reads as absent.
    Result<DownloadFileParams> object =
        read(R"({"url":"https://x/","filename":"f","language":null,"other":1})");
    ASSERT_TRUE(object) << object.error();
    EXPECT_EQ(object->url, "https://x/");
    EXPECT_EQ(object->language, std::nullopt);
    // In the array form the position decides: index 2 is the language and index 4 the page
    // address.
    Result<DownloadFileParams> array = read(R"(["u","f","zh",null,"https://p/"])");
    ASSERT_TRUE(array) << array.error();
    EXPECT_EQ(array->language, "zh");
    EXPECT_EQ(array->page_url, "https://p/");

    // Array elements are read in order and the length is judged as they run out or are left over.
    // Six elements with a number in second place therefore report the type, while six well-typed
    // ones report the length.
    const std::pair<const char*, const char*> errors[] = {
        {R"({"filename":"f"})", "missing field `url`"},
        {R"({"url":1,"filename":"f"})", "invalid type: integer `1`, expected a string"},
        {R"(["u","f"])", "invalid length 2, expected struct DownloadFileParams with 5 elements"},
        {R"(["u","f",null,null,null,null])", "invalid length 6, expected fewer elements in array"},
        {R"(["u",2,null,null,null,null])", "invalid type: integer `2`, expected a string"},
        {R"(["u",2])", "invalid type: integer `2`, expected a string"},
        {R"("u")", "invalid type: string \"u\", expected struct DownloadFileParams"},
    };
    for (const auto& [text, expected] : errors) {
        Result<DownloadFileParams> read_back = read(text);
        ASSERT_FALSE(read_back) << text;
        EXPECT_EQ(read_back.error(), expected) << text;
    }

    EXPECT_EQ(
        read_download_file_args(nlohmann::json::parse(R"({"params":{"url":"u","filename":"f"}})"))
            ->filename,
        "f");
    // The reader of the command's arguments puts the same prefix before both kinds of failure: a
    // missing params key and a field missing inside it.
    EXPECT_EQ(read_download_file_args(nlohmann::json::parse(R"({})")).error(),
              "invalid args `params` for command `download_file`: command download_file missing "
              "required key params");
    EXPECT_EQ(read_download_file_args(nlohmann::json::parse(R"({"params":{"url":"u"}})")).error(),
              "invalid args `params` for command `download_file`: missing field `filename`");
}

}  // namespace
}  // namespace kezo
