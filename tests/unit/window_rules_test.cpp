#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/appearance/color_scheme.h"
#include "app/appearance/gtk_theme.h"
#include "app/window/last_url.h"
#include "app/window/life_cycle.h"
#include "app/window/popups.h"
#include "app/window/window_builder.h"
#include "startup/remote_ipc.h"
#include "startup/startup_config.h"
#include "vessa/webview_builder.h"
#include "vessa/window_state.h"

namespace kezo {
namespace {

KezoConfig compiled() {
    return parse_startup_config(compiled_kezo_json(), compiled_vessa_json()).value().kezo;
}

TEST(WindowBuilder, InnerSizeKeepsInsideTheMonitor) {
    WindowConfig window;
    window.width = 1200;
    window.height = 780;
    struct Case {
        std::optional<MonitorSize> monitor;
        double width, height;
    } cases[] = {
        {MonitorSize{1366, 768, 1}, 1200, 728},
        {MonitorSize{2560, 1600, 2}, 1200, 760},
        {MonitorSize{800, 600, 1}, 800, 560},
        {MonitorSize{1366, 40, 1}, 1200, 780},  // too low to keep 40 pixels free
        {MonitorSize{0, 768, 1}, 1200, 780},
        {std::nullopt, 1200, 780},
    };
    for (const Case& each : cases) {
        auto [width, height] = inner_size_for(window, each.monitor);
        EXPECT_EQ(width, each.width);
        EXPECT_EQ(height, each.height);
    }
}

TEST(WindowBuilder, MinimumSizeOnlyWhenOneMinimumIsSet) {
    WindowConfig window;
    window.width = 1200;
    window.height = 780;
    EXPECT_EQ(minimum_inner_size(window), std::nullopt);
    window.min_height = 500;
    EXPECT_EQ(minimum_inner_size(window), std::optional(std::pair(1200.0, 500.0)));
    window.min_height = 0;
    window.min_width = 640;
    EXPECT_EQ(minimum_inner_size(window), std::optional(std::pair(640.0, 780.0)));
}

TEST(WindowBuilder, TitleIsTheConfiguredOneEvenWhenEmptyElseTheProductName) {
    vessa::AppConfig app;
    app.product_name = "ombel-hollen";
    WindowConfig window;
    EXPECT_EQ(window_title(window, app), "ombel-hollen");
    window.title = "";
    EXPECT_EQ(window_title(window, app), "");
    window.title = "Ombel Hollen";
    EXPECT_EQ(window_title(window, app), "Ombel Hollen");
}

TEST(WindowBuilder, ConfigurationScriptForcesSiteStyles) {
    WindowConfig window = compiled().windows.front();
    window.site_styles = false;
    std::string script = configuration_script(window);
    const std::string prefix = "window.kezoConfig = ";
    ASSERT_EQ(script.rfind(prefix, 0), 0u);
    nlohmann::json value = nlohmann::json::parse(script.substr(prefix.size()));
    EXPECT_EQ(value.size(), 31u);
    EXPECT_EQ(value["site_styles"], true);
    EXPECT_EQ(script.back(), '}');
}

std::vector<std::string> row_names(const KezoConfig& config) {
    std::vector<std::string> names;
    for (const InjectionRow& row :
         initialization_scripts(config, [](std::string_view) { return std::string_view("x"); })) {
        names.push_back(row.name);
    }
    return names;
}

TEST(WindowBuilder, InjectionRowsFollowTheirConditions) {
    const std::vector<std::string> common = {
        "configuration", "shared_helpers", "signin_detect", "frame_links",
        "native_handle", "style_injector", "toast",         "fullscreen_polyfill",
        "event",         "content_style",  "theme_sync"};
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> names = common;
        names.insert(names.end(), tail.begin(), tail.end());
        return names;
    };
    KezoConfig config = compiled();
    EXPECT_EQ(row_names(config), with({"local_alias"}));

    config.windows[0].url_type = "web";
    EXPECT_EQ(row_names(config), with({}));

    config.user_script = "window.__VESSA__ && go();";
    EXPECT_EQ(row_names(config), with({"global_alias_shim", "user_script"}));

    config.windows[0].url_type = "local";
    config.user_script = "go();";
    EXPECT_EQ(row_names(config), with({"local_alias", "user_script"}));

    config.user_script.reset();
    config.windows[0].enable_find = true;
    std::vector<std::string> find = with({"local_alias"});
    find.insert(find.begin() + 6, "find");
    EXPECT_EQ(row_names(config), find);

    // Scripts that are not compiled in are left out, the rest keep their order.
    std::vector<InjectionRow> none =
        initialization_scripts(compiled(), [](std::string_view) { return std::nullopt; });
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].frames, vessa::ScriptFrames::All);
}

TEST(WindowBuilder, RelativeStartAddressesNameBuiltInContent) {
    EXPECT_EQ(vessa::resolve_start_address("index.html"), "vessa://localhost/index.html");
    EXPECT_EQ(vessa::resolve_start_address("/game.html"), "vessa://localhost/game.html");
    EXPECT_EQ(vessa::resolve_start_address("https://example.org/a"), "https://example.org/a");
    EXPECT_EQ(vessa::resolve_start_address("about:blank"), "about:blank");
}

TEST(Popups, WithoutNewWindowOnlyBlankPagesOrSizedRequestsPass) {
    vessa::PopupFeatures plain;
    vessa::PopupFeatures sized;
    sized.size = std::pair(400.0, 300.0);
    struct Case {
        bool new_window;
        const char* url;
        const vessa::PopupFeatures& features;
        bool passes;
    } cases[] = {
        {false, "about:blank", plain, true},           {false, "about:blank?x=1#top", plain, true},
        {false, "ABOUT:BLANK", plain, false},          {false, "about:srcdoc", plain, false},
        {false, "https://example.org/", plain, false}, {false, "https://example.org/", sized, true},
        {true, "https://example.org/", plain, true},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(new_window_request_passes(each.new_window, each.url, each.features), each.passes)
            << each.url;
    }
}

TEST(LifeCycle, LabelsAndTheSharedCounter) {
    EXPECT_TRUE(is_window_state_tracked("kezo"));
    EXPECT_TRUE(is_window_state_tracked("kezo-2"));
    EXPECT_FALSE(is_window_state_tracked("kezo-popup-1"));
    MultiWindowState state;
    EXPECT_EQ(next_window_number(state), 1u);
    EXPECT_EQ(next_window_number(state), 2u);
    state.window_counter = 0xffffffffu;
    EXPECT_EQ(next_window_number(state), 0u);
}

TEST(LastUrl, StoredWithoutCredentialsAndOnlyForWebAddresses) {
    EXPECT_EQ(storable_last_url("https://user:secret@example.org:8443/p?q=1#f"),
              std::optional<std::string>("https://example.org:8443/p?q=1#f"));
    EXPECT_EQ(storable_last_url("http://example.org/"),
              std::optional<std::string>("http://example.org/"));
    EXPECT_EQ(storable_last_url("about:blank"), std::nullopt);
    EXPECT_EQ(storable_last_url("vessa://localhost/index.html"), std::nullopt);
}

TEST(LastUrl, ReadBackWithBlanksAroundButOnlyHttpOrHttps) {
    EXPECT_EQ(parse_last_url("https://example.org/game\n"),
              std::optional<std::string>("https://example.org/game"));
    EXPECT_EQ(parse_last_url("  http://example.org/ \t"),
              std::optional<std::string>("http://example.org/"));
    EXPECT_EQ(parse_last_url("file:///etc/passwd"), std::nullopt);
    EXPECT_EQ(parse_last_url("not an address"), std::nullopt);
    EXPECT_EQ(parse_last_url(""), std::nullopt);
}

TEST(Setup, RemoteOriginPatterns) {
    auto patterns_for = [](std::vector<std::pair<std::string, std::string>> windows) {
        KezoConfig config;
        for (auto& [type, url] : windows) {
            WindowConfig window;
            window.url_type = type;
            window.url = url;
            config.windows.push_back(window);
        }
        return remote_ipc_patterns(config);
    };
    EXPECT_TRUE(patterns_for({{"local", "index.html"}})->empty());
    EXPECT_EQ(
        patterns_for({{"web", "https://example.org/a"}, {"web", "https://example.org/b"}}).value(),
        std::vector<std::string>{"https://example.org/*"});
    EXPECT_EQ(patterns_for({{"web", "https://example.org:443/"}}).value(),
              std::vector<std::string>{"https://example.org/*"});
    EXPECT_EQ(patterns_for({{"web", "https://example.org:8443/x"}}).value(),
              std::vector<std::string>{"https://example.org:8443/*"});
    EXPECT_EQ(patterns_for({{"web", "http://[::1]:8080/"}}).value(),
              std::vector<std::string>{"http://[\\:\\:1]:8080/*"});
    EXPECT_EQ(patterns_for({{"web", "file:///srv/index.html"}}).error(),
              "Remote IPC requires a hostname");
    EXPECT_EQ(patterns_for({{"web", "ftp://example.org/"}}).error(),
              "Remote IPC requires a literal HTTP or HTTPS origin");
    EXPECT_FALSE(patterns_for({{"web", "no address"}}));
}

TEST(ColorScheme, ValuesMapToThemes) {
    struct Case {
        std::optional<std::uint32_t> value;
        bool initial;
        bool change;
        std::optional<vessa::Theme> theme;
    } cases[] = {
        {1, true, true, vessa::Theme::Dark}, {2, false, true, vessa::Theme::Light},
        {0, true, false, std::nullopt},      {0, false, true, std::nullopt},
        {7, false, false, std::nullopt},     {std::nullopt, false, false, std::nullopt},
    };
    for (const Case& each : cases) {
        ThemeChange change = color_scheme_theme(each.value, each.initial);
        EXPECT_EQ(change.change, each.change) << each.value.value_or(99);
        EXPECT_EQ(change.theme, each.theme) << each.value.value_or(99);
    }
}

TEST(GtkTheme, DarkSuffixes) {
    EXPECT_EQ(dark_theme_base("Adwaita-dark"), std::optional<std::string>("Adwaita"));
    EXPECT_EQ(dark_theme_base("Arc-Dark"), std::optional<std::string>("Arc"));
    EXPECT_EQ(dark_theme_base("Arc-DARK"), std::nullopt);
    EXPECT_EQ(dark_theme_base("-dark"), std::nullopt);
    EXPECT_EQ(dark_theme_base("Adwaita"), std::nullopt);
}

TEST(WindowState, FileRoundTripsAndDamageIsAnError) {
    vessa::WindowStates states;
    vessa::WindowGeometry geometry;
    geometry.width = 900;
    geometry.height = 600;
    geometry.has_size = true;
    geometry.x = 120;
    geometry.y = 90;
    geometry.has_position = true;
    geometry.maximized = true;
    states["kezo"] = geometry;
    vessa::Result<vessa::WindowStates> back =
        vessa::parse_window_states(vessa::serialize_window_states(states));
    ASSERT_TRUE(back);
    const vessa::WindowGeometry& read = back->at("kezo");
    EXPECT_EQ(read.width, 900);
    EXPECT_EQ(read.height, 600);
    EXPECT_EQ(read.x, 120);
    EXPECT_EQ(read.y, 90);
    EXPECT_TRUE(read.maximized);
    EXPECT_TRUE(read.decorated);

    for (const char* damaged : {"", "{\"kezo\": {\"width\": 9", "[1,2]"}) {
        EXPECT_FALSE(vessa::parse_window_states(damaged)) << damaged;
    }
    // One bad entry costs only itself.
    std::vector<std::string> skipped;
    vessa::Result<vessa::WindowStates> partly = vessa::parse_window_states(
        "{\"other\": 5, \"kezo\": {\"width\": 900, \"height\": 600}}", &skipped);
    ASSERT_TRUE(partly);
    EXPECT_EQ(partly->size(), 1u);
    EXPECT_EQ(partly->at("kezo").width, 900);
    EXPECT_EQ(skipped, std::vector<std::string>{"the entry for `other` is not an object"});
    // Numbers that would wrap are not read at all.
    for (const char* huge : {"2147483648", "4294967297", "18446744073709551615", "-2147483649"}) {
        std::string text = std::string("{\"kezo\": {\"width\": ") + huge +
                           ", \"height\": 600, \"x\": " + huge + ", \"y\": 0}}";
        vessa::Result<vessa::WindowStates> read = vessa::parse_window_states(text);
        ASSERT_TRUE(read) << huge;
        EXPECT_FALSE(read->at("kezo").has_size) << huge;
        EXPECT_FALSE(read->at("kezo").has_position) << huge;
    }
    // A size that cannot be a window's is not used.
    EXPECT_FALSE(vessa::parse_window_states("{\"kezo\": {\"width\": 0, \"height\": 5}}")
                     ->at("kezo")
                     .has_size);
}

}  // namespace
}  // namespace kezo
