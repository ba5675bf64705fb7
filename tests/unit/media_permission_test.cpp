/*
 * Pins the pieces behind a camera and microphone prompt: taking the site out of a URI, building a
 * key from it, remembering answers under that key, and wording the question. A key is the site, a
 * bar and two flag digits, so the full string finds one answer while the part up to the bar finds
 * whatever was granted to that site. Tests that store answers build their own MediaDecisions, so
 * nothing carries over from one to the next.
 */
#include <gtest/gtest.h>

#include "app/media_permission/media_decisions.h"
#include "app/media_permission/media_prompt_text.h"

namespace kezo {
namespace {

TEST(MediaPermission, SiteIsTheHostAlone) {
    const std::pair<const char*, const char*> cases[] = {
        {"vessa://localhost/index.html", "localhost"},
        {"https://Example.org:8443/a/b?c#d", "example.org"},
        {"http://127.0.0.1:9000/", "127.0.0.1"},
        {"about:blank", ""},
        {"data:text/html,hi", ""},
        {"not a url", ""},
        {"", ""},
    };
    for (const auto& [uri, site] : cases) {
        EXPECT_EQ(media_site(uri), site) << uri;
    }
    // Null is accepted and gives the same empty site.
    EXPECT_EQ(media_site(nullptr), "");
}

TEST(MediaPermission, KeyCarriesSiteAndBothFlags) {
    // The digits follow the argument order: (false, true) must give 01 and (true, false) must give
    // 10, which would expose swapped flags.
    EXPECT_EQ(media_decision_key("localhost", true, true), "localhost|11");
    EXPECT_EQ(media_decision_key("localhost", false, true), "localhost|01");
    EXPECT_EQ(media_decision_key("localhost", true, false), "localhost|10");
    EXPECT_EQ(media_decision_key("", false, false), "|00");
}

TEST(MediaPermission, DecisionsAreRememberedPerKeyAndReplaced) {
    MediaDecisions decisions;
    const std::string key = "remember.test|11";
    // A key without an answer is Undecided, which callers can tell apart from a remembered Denied.
    EXPECT_EQ(lookup_media_decision(decisions, key), MediaDecision::Undecided);
    remember_media_decision(decisions, key, false);
    EXPECT_EQ(lookup_media_decision(decisions, key), MediaDecision::Denied);
    remember_media_decision(decisions, key, true);
    EXPECT_EQ(lookup_media_decision(decisions, key), MediaDecision::Allowed);
    // Another flag pair of the same site is its own question.
    EXPECT_EQ(lookup_media_decision(decisions, "remember.test|01"), MediaDecision::Undecided);
}

TEST(MediaPermission, DeviceListNeedsSomeGrantOfThatSite) {
    MediaDecisions decisions;
    EXPECT_FALSE(origin_has_granted_media(decisions, "grant.test|"));
    // A remembered denial is an entry for the site but not a grant, so the answer stays false.
    remember_media_decision(decisions, "grant.test|01", false);
    EXPECT_FALSE(origin_has_granted_media(decisions, "grant.test|"));
    // One allowed flag pair is enough, even though the pair 01 of the same site is still denied.
    remember_media_decision(decisions, "grant.test|10", true);
    EXPECT_TRUE(origin_has_granted_media(decisions, "grant.test|"));
    // A site whose name merely begins like another is not covered by it.
    EXPECT_FALSE(origin_has_granted_media(decisions, "grant.tes|"));
    EXPECT_FALSE(origin_has_granted_media(decisions, "grant.test.evil|"));
    // The prefix ends in the bar, so this longer name gains nothing from the grant that
    // "grant.test" holds by now.
    remember_media_decision(decisions, "grant.test.evil|11", false);
    EXPECT_FALSE(origin_has_granted_media(decisions, "grant.test.evil|"));
}

TEST(MediaPermission, PromptTexts) {
    struct Case {
        bool audio, video;
        UiLanguage language;
        const char* message;
        const char* deny;
        const char* allow;
    };
    const Case cases[] = {
        {true, true, UiLanguage::English, "localhost wants to use your camera and microphone",
         "Don't Allow", "Allow"},
        {false, true, UiLanguage::English, "localhost wants to use your camera", "Don't Allow",
         "Allow"},
        {true, false, UiLanguage::English, "localhost wants to use your microphone", "Don't Allow",
         "Allow"},
        {true, true, UiLanguage::SimplifiedChinese, "localhost 想使用摄像头和麦克风", "不允许",
         "允许"},
        {false, true, UiLanguage::TraditionalChinese, "localhost 想使用摄像头", "不允许", "允许"},
        {true, false, UiLanguage::SimplifiedChinese, "localhost 想使用麦克风", "不允许", "允许"},
    };
    for (const Case& c : cases) {
        MediaPromptText text = media_prompt_text("localhost", c.audio, c.video, c.language);
        EXPECT_EQ(text.message, c.message);
        EXPECT_EQ(text.deny_label, c.deny);
        EXPECT_EQ(text.allow_label, c.allow);
    }
    // An empty site leaves the leading space in place: the message is the site followed by a fixed
    // tail.
    EXPECT_EQ(media_prompt_text("", false, true, UiLanguage::English).message,
              " wants to use your camera");
}

}  // namespace
}  // namespace kezo
