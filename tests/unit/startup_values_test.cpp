/*
 * Follows startup from the two compiled-in JSON texts through parse_startup_config to
 * derive_startup_values, and checks the error texts for bad input. Other tests build the
 * configuration structs by hand and change one setting at a time, so each result can be traced to
 * that setting. The last test has threads race to reveal the main window.
 */
#include "startup/startup_values.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/window/last_url.h"
#include "app/window/main_window_shown.h"
#include "startup/startup_config.h"

namespace kezo {
namespace {

TEST(StartupValues, FromTheCompiledInConfiguration) {
    Result<StartupConfig> config =
        parse_startup_config(compiled_kezo_json(), compiled_vessa_json());
    // Must be an ASSERT: the lines below dereference the result, which holds no configuration
    // after an error.
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->app.product_name, "ombel-hollen");
    EXPECT_EQ(config->app.identifier, "com.kezo.a0a8705");
    EXPECT_EQ(config->app.version, "1.0.0");
    EXPECT_EQ(config->app.main_binary_name, "kezo-ombel-hollen");
    EXPECT_EQ(config->app.frontend_dist, "../dist");
    EXPECT_FALSE(config->app.global_page_api);
    EXPECT_FALSE(config->app.content_security_policy);

    Result<StartupValues> values = derive_startup_values(config->kezo);
    ASSERT_TRUE(values);
    EXPECT_FALSE(values->restore);  // the start page is local
    EXPECT_FALSE(values->hide_on_close);
    EXPECT_FALSE(values->start_hidden);
    EXPECT_FALSE(values->tray_enabled);
    EXPECT_FALSE(values->multi_instance);
}

// Relies on the defaults of WindowConfig: the first check passes only if restoring is on and
// incognito is off without being set.
TEST(StartupValues, RestoreOnlyForAWebPageOutsideIncognito) {
    WindowConfig window;
    window.url_type = "web";
    EXPECT_TRUE(should_restore_last_url(window));
    window.incognito = true;
    EXPECT_FALSE(should_restore_last_url(window));
    // Switched back so that the last check depends on restore_last_url alone.
    window.incognito = false;
    window.restore_last_url = false;
    EXPECT_FALSE(should_restore_last_url(window));
}

TEST(StartupValues, StartHiddenNeedsTheLinuxTray) {
    KezoConfig config;
    // Without a window derive_startup_values returns an error, and the dereferences below would
    // have no value.
    config.windows.emplace_back();
    config.windows[0].start_to_tray = true;
    EXPECT_FALSE(derive_startup_values(config)->start_hidden);
    config.system_tray.linux = true;
    EXPECT_TRUE(derive_startup_values(config)->start_hidden);
}

TEST(StartupValues, NoWindowIsAnError) {
    Result<StartupValues> values = derive_startup_values(KezoConfig{});
    ASSERT_FALSE(values);
    EXPECT_EQ(values.error(), "kezo.json must define at least one window configuration");
}

TEST(StartupConfig, BadTextsGiveTheStopMessage) {
    Result<StartupConfig> bad_kezo = parse_startup_config("{}", compiled_vessa_json());
    ASSERT_FALSE(bad_kezo);
    // The text {} is two characters long, so the missing field is noticed at its closing brace,
    // column 2.
    EXPECT_EQ(bad_kezo.error(),
              "Failed to parse kezo config: missing field `windows` at line 1 column 2");
    Result<StartupConfig> bad_vessa = parse_startup_config(compiled_kezo_json(), "[");
    ASSERT_FALSE(bad_vessa);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // parser's own wording open.
    EXPECT_EQ(bad_vessa.error().rfind("Failed to parse vessa config: ", 0), 0u);
}

TEST(RevealOnce, RevealsOnceHoweverManyRace) {
    MainWindowShown shown = make_main_window_shown();
    std::atomic<int> reveals{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 16; ++i) {
        // The threads capture locals by reference, so they must all be joined before the test
        // ends.
        callers.emplace_back([&] { reveal_main_window_once(shown, [&] { ++reveals; }); });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    // Read after the joins, when no thread can still add to the count.
    EXPECT_EQ(reveals.load(), 1);
    EXPECT_TRUE(shown->load());
    // A later call on the same flag reports false, as the window has already been revealed.
    EXPECT_FALSE(reveal_main_window_once(shown, [&] { ++reveals; }));
}

}  // namespace
}  // namespace kezo
