// The page runtime's rows reach pages in their order, all-frames rows in
// subframes too and top-frame rows only in the top frame; joined into one
// script per frames as the window builder injects them, the same holds, and
// a row that throws still leaves the next to run.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/window/joined_scripts.h"
#include "app/window/window_builder.h"
#include "support.h"

namespace kezo {
namespace {

vessa::App* g_app = nullptr;

// Every looked-up script records its name in the frame it runs in; one row
// for all frames and one for the top frame throw after recording.
std::optional<std::string_view> recording_lookup(std::string_view name) {
    static std::map<std::string, std::string, std::less<>> scripts;
    auto [entry, added] = scripts.try_emplace(std::string(name));
    if (added) {
        entry->second = "(window.__rows = window.__rows || []).push('" + std::string(name) + "');";
        if (name == "signin_detect" || name == "event") {
            entry->second += " throw new Error('row failed');";
        }
    }
    return std::string_view(entry->second);
}

void check_rows_reach_frames(const std::string& label, std::vector<InjectionRow> rows) {
    vessa::WebviewWindowBuilder builder(label, std::string(testing::kTestBase) + "frames.html");
    gchar* dir = g_dir_make_tmp("kezo-injection-XXXXXX", nullptr);
    builder.data_directory(dir).visible(true);
    g_free(dir);
    for (InjectionRow& row : rows) {
        builder.initialization_script(row.source, row.frames);
    }
    Result<vessa::WindowHandle> window = builder.build(*g_app);
    ASSERT_TRUE(window) << window.error();
    WebKitWebView* view = window->webview().get();
    ASSERT_TRUE(testing::wait_until([&] { return !webkit_web_view_is_loading(view); }));

    nlohmann::json top =
        nlohmann::json::parse(testing::page_json(view, "return window.__rows;").value_or("null"));
    EXPECT_EQ(top,
              nlohmann::json({"shared_helpers", "signin_detect", "frame_links", "native_handle",
                              "style_injector", "find", "toast", "fullscreen_polyfill", "event",
                              "content_style", "theme_sync", "local_alias", "user_script"}));
    nlohmann::json sub = nlohmann::json::parse(
        testing::page_json(view, "return document.getElementById('f').contentWindow.__rows;")
            .value_or("null"));
    EXPECT_EQ(sub, nlohmann::json({"shared_helpers", "signin_detect", "frame_links"}));
    // The configuration row runs first, in every frame.
    EXPECT_EQ(testing::page_json(
                  view, "return document.getElementById('f').contentWindow.kezoConfig.title;"),
              std::optional<std::string>("\"Ombel Hollen\""));
}

TEST(Injection, RowsRunInOrderAndOnlyAllFrameRowsRunInSubframes) {
    StartupConfig config = testing::test_config();
    config.kezo.windows.front().enable_find = true;
    config.kezo.user_script = "window.__rows.push('user_script');";
    std::vector<InjectionRow> rows = initialization_scripts(config.kezo, &recording_lookup);
    {
        SCOPED_TRACE("a script per row");
        check_rows_reach_frames("separate", rows);
    }
    {
        SCOPED_TRACE("joined");
        std::vector<InjectionRow> joined = joined_scripts(rows);
        // Configuration and the all-frames rows, the top-frame rows, the user's script.
        ASSERT_EQ(joined.size(), 3u);
        check_rows_reach_frames("joined", std::move(joined));
    }
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    kezo::g_app = kezo::testing::make_test_app("com.kezo.test.injection", "injection-test");
    return RUN_ALL_TESTS();
}
