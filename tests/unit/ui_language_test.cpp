/*
 * Checks how locale variables are turned into one of three interface languages. Each case passes
 * its variables as a map through language_of, so the real environment is not read. One test varies
 * LANG alone, the other sets which variable wins.
 */
#include "util/ui_language.h"

#include <gtest/gtest.h>

namespace kezo {
namespace {

UiLanguage language_of(std::map<std::string, std::string> vars) {
    return detect_ui_language(MapEnvironment(std::move(vars)));
}

// The language part must be exactly zh: cmn_TW and zhx_TW give English despite the region. TW, HK,
// MO or Hant then select Traditional, and other zh values here give Simplified.
TEST(UiLanguage, FromTheLangVariable) {
    const std::pair<const char*, UiLanguage> cases[] = {
        {"zh_TW.UTF-8", UiLanguage::TraditionalChinese},
        {"zh_HK", UiLanguage::TraditionalChinese},
        {"zh-Hant", UiLanguage::TraditionalChinese},
        {"zh_Hant_TW", UiLanguage::TraditionalChinese},
        {"zh_MO@x", UiLanguage::TraditionalChinese},
        {"zh_CN.UTF-8", UiLanguage::SimplifiedChinese},
        {"zh", UiLanguage::SimplifiedChinese},
        {"zh_SG", UiLanguage::SimplifiedChinese},
        {"en_US.UTF-8", UiLanguage::English},
        {"C.UTF-8", UiLanguage::English},
        {"cmn_TW", UiLanguage::English},
        {"zhx_TW", UiLanguage::English},
    };
    for (const auto& [lang, expected] : cases) {
        EXPECT_EQ(language_of({{"LANG", lang}}), expected) << lang;
    }
}

// LC_ALL and LC_MESSAGES each come before LANG. An empty value is skipped, but en_US in LC_ALL
// decides, even with Chinese in LANG.
TEST(UiLanguage, FirstQualifyingVariableDecides) {
    EXPECT_EQ(language_of({{"LC_ALL", ""}, {"LANG", "zh_TW.UTF-8"}}),
              UiLanguage::TraditionalChinese);
    EXPECT_EQ(language_of({{"LC_ALL", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}),
              UiLanguage::English);
    EXPECT_EQ(language_of({{"LC_MESSAGES", "zh_CN"}, {"LANG", "en_GB"}}),
              UiLanguage::SimplifiedChinese);
    // The byte 0xFF is never valid UTF-8, so this value is passed over like an empty one.
    EXPECT_EQ(language_of({{"LC_ALL", "\xff"}, {"LANG", "zh_HK"}}), UiLanguage::TraditionalChinese);
    EXPECT_EQ(language_of({}), UiLanguage::English);
}

}  // namespace
}  // namespace kezo
