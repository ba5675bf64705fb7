/*
 * Follows permissions from the stored capability text and the manifests to the verdict on a single
 * call. The resolved tables map each command to its grants, and a call passes when a grant fits
 * its page origin and its label and no denial applies. Local pages are covered by the stored
 * capability, while remote pages need a second one whose URL patterns come from the configured
 * windows. Tests build their own tables, so a capability added in one does not reach another.
 */
#include "vessa/permissions.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "context/permissions.h"
#include "startup/remote_ipc.h"

namespace kezo {
namespace {

// Resolves the tables afresh on each call and moves them out of the result, so a test may add
// capabilities to its own set.
vessa::PermissionTables real_tables() {
    Result<vessa::PermissionTables> tables = build_permission_tables();
    EXPECT_TRUE(tables) << tables.error();
    return std::move(tables.value());
}

// check() returns a pointer to what matched, or null when the call is refused. The one label fills
// both label fields of the request, and the origin is worked out from the page address, by default
// a local page.
bool allowed(const vessa::PermissionTables& tables, const std::string& command,
             const std::string& label, const std::string& page = "vessa://localhost/index.html") {
    vessa::CallOrigin origin = vessa::call_origin_of(page);
    return tables.check({command, origin, label, label}) != nullptr;
}

TEST(CapabilityText, IsTheStoredCapability) {
    std::string_view text = capability_text();
    // The exact length makes even a whitespace change in the stored text show up here if it alters
    // the size.
    EXPECT_EQ(text.size(), 1276u);
    nlohmann::json value = nlohmann::json::parse(text);
    // Indented output puts the two webviews on lines of their own. That adds 5 characters after
    // the opening bracket, 4 between the entries and 3 before the closing bracket, which makes the
    // 12. Sorting the keys does not change the length.
    EXPECT_EQ(value.dump(2).size(), text.size() + 12) << "webviews stays on one line";
    // The text keeps its own key order.
    EXPECT_LT(text.find("\"$schema\""), text.find("\"identifier\""));
    EXPECT_LT(text.find("\"identifier\""), text.find("\"description\""));
    EXPECT_LT(text.find("\"description\""), text.find("\"webviews\""));
    EXPECT_LT(text.find("\"webviews\""), text.find("\"permissions\""));

    Result<vessa::Capability> capability = vessa::read_capability(text);
    ASSERT_TRUE(capability) << capability.error();
    EXPECT_EQ(capability->identifier, "kezo-capability");
    EXPECT_EQ(capability->description, "Capability for the kezo app.");
    // Local pages only: with no remote URLs, this capability grants nothing to a page from the
    // network.
    EXPECT_TRUE(capability->local);
    EXPECT_TRUE(capability->remote_urls.empty());
    EXPECT_EQ(capability->webviews, (std::vector<std::string>{"kezo", "kezo-*"}));
    // The count and the sampled positions pin the order of the list as well as its size, so
    // inserting a permission in the middle fails here.
    ASSERT_EQ(capability->permissions.size(), 32u);
    EXPECT_EQ(capability->permissions.front(), "allow-download-file");
    EXPECT_EQ(capability->permissions[13], "shell:allow-open");
    EXPECT_EQ(capability->permissions[30], "notification:default");
    EXPECT_EQ(capability->permissions.back(), "core:path:default");
}

TEST(PermissionManifests, EighteenWithAllowAndDenyPerCommand) {
    vessa::ManifestMap manifests = permission_manifests();
    ASSERT_EQ(manifests.size(), 18u);
    // An underscore sorts before lowercase letters, so the app's own manifest comes first.
    EXPECT_EQ(manifests.begin()->first, "__app-acl__");
    EXPECT_EQ(manifests.rbegin()->first, "window-state");

    const vessa::PermissionManifest& app = manifests.at("__app-acl__");
    EXPECT_FALSE(app.default_set);
    // 13 app commands with an allow and a deny permission each make 26.
    EXPECT_EQ(app.permissions.size(), 26u);
    const vessa::Permission& allow = app.permissions.at("allow-set-dock-badge-label");
    // Permission names use dashes where the command has underscores: "allow-set-dock-badge-label"
    // allows "set_dock_badge_label".
    EXPECT_EQ(allow.commands_allow, (std::vector<std::string>{"set_dock_badge_label"}));
    EXPECT_TRUE(allow.commands_deny.empty());
    EXPECT_EQ(app.permissions.at("deny-set-dock-badge-label").commands_deny,
              (std::vector<std::string>{"set_dock_badge_label"}));

    // The factor 2 is the allow and deny pair of each command, so the first number is the count of
    // commands.
    EXPECT_EQ(manifests.at("core:window").permissions.size(), 79u * 2);
    EXPECT_EQ(manifests.at("core:window").default_set->size(), 28u);
    EXPECT_EQ(manifests.at("core:menu").permissions.size(), 22u * 2);
    EXPECT_EQ(manifests.at("core:webview").permissions.size(), 18u * 2);
    // An empty default set differs from an absent one. The first can be named and grants nothing;
    // naming the second, as in "oauth:default", is an error, as a later test shows.
    EXPECT_TRUE(manifests.at("global-shortcut").default_set->empty());
    EXPECT_FALSE(manifests.at("oauth").default_set);

    const vessa::PermissionManifest& opener = manifests.at("opener");
    EXPECT_EQ(opener.permissions.size(), 7u);
    // This permission names no command at all and carries only scope entries, here the URLs.
    const vessa::Permission& urls = opener.permissions.at("allow-default-urls");
    EXPECT_TRUE(urls.commands_allow.empty());
    ASSERT_TRUE(urls.scope_allow);
    EXPECT_EQ(urls.scope_allow->size(), 4u);
    EXPECT_EQ((*urls.scope_allow)[3], nlohmann::json({{"url", "https://*"}}));
}

TEST(ResolvedCommandTable, FiftyKeysAndFiftyFiveGrantsFromTheCapability) {
    vessa::PermissionTables tables = real_tables();
    // 16 single names, 17 notification, 8 path and 9 window commands make 50 keys. Five of them
    // hold two grants, which brings the grants to 55.
    EXPECT_EQ(tables.allowed.size(), 50u);
    EXPECT_EQ(tables.grant_count(), 55u);
    EXPECT_TRUE(tables.denied.empty());

    std::set<std::string> expected = {
        "clear_dock_badge",     "close_notification", "download_file",
        "increment_dock_badge", "quit_app",           "reveal_download",
        "send_notification",    "set_dock_badge",     "set_dock_badge_label",
        "set_title_bar_color",  "set_zoom",           "update_theme_mode",
        "webview_navigate",     "plugin:shell|open",  "plugin:webview|internal_toggle_devtools",
        "plugin:webview|print"};
    for (const char* c :
         {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
          "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
          "register_action_types", "register_listener", "remove_active", "remove_listener",
          "request_permission", "show"}) {
        expected.insert(std::string("plugin:notification|") + c);
    }
    for (const char* c : {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                          "resolve", "resolve_directory"}) {
        expected.insert(std::string("plugin:path|") + c);
    }
    for (const char* c : {"close", "is_fullscreen", "maximize", "minimize", "set_fullscreen",
                          "set_resizable", "start_dragging", "theme", "toggle_maximize"}) {
        expected.insert(std::string("plugin:window|") + c);
    }
    std::set<std::string> keys;
    for (const auto& [key, grants] : tables.allowed) {
        keys.insert(key);
        // Grants for the same command are kept side by side, not merged, so these keys are
        // expected to hold two.
        const std::set<std::string> twice = {
            "plugin:notification|get_active", "plugin:notification|is_permission_granted",
            "plugin:notification|notify", "plugin:notification|register_action_types",
            "plugin:notification|register_listener"};
        EXPECT_EQ(grants.size(), twice.count(key) ? 2u : 1u) << key;
        for (const vessa::CommandGrant& grant : grants) {
            EXPECT_TRUE(grant.context.local);
            EXPECT_FALSE(grant.context.remote);
            // The capability lists webviews and no windows, so the webview label alone decides
            // whether a grant applies.
            EXPECT_TRUE(grant.window_patterns.empty());
            ASSERT_EQ(grant.webview_patterns.size(), 2u);
            EXPECT_EQ(grant.webview_patterns[0].text(), "kezo");
            EXPECT_EQ(grant.webview_patterns[1].text(), "kezo-*");
            EXPECT_FALSE(grant.scope_id);
        }
    }
    // Comparing whole sets catches a command that became allowed by accident as well as one that
    // went missing.
    EXPECT_EQ(keys, expected);
}

TEST(PermissionCheck, WebViewLabels) {
    vessa::PermissionTables tables = real_tables();
    struct Case {
        const char* label;
        bool allowed;
    };
    // "kezo" matches only itself and "kezo-*" needs the dash, which is why "kezox" fails. The star
    // also matches nothing, as in "kezo-", and runs across a slash, as in "kezo-a/b". Letter case
    // counts.
    for (Case c :
         {Case{"kezo", true}, Case{"kezo-3", true}, Case{"kezo-popup-2", true}, Case{"kezo-", true},
          Case{"kezo-a/b", true}, Case{"Kezo", false}, Case{"KEZO-1", false}, Case{"kezox", false},
          Case{"", false}, Case{"xkezo", false}}) {
        // A plugin command and an app command are tried with each label, since both kinds go
        // through the same label patterns.
        EXPECT_EQ(allowed(tables, "plugin:window|close", c.label), c.allowed) << c.label;
        EXPECT_EQ(allowed(tables, "download_file", c.label), c.allowed) << c.label;
    }
}

TEST(PermissionCheck, RefusedCommands) {
    vessa::PermissionTables tables = real_tables();
    // Nothing is allowed by default: a command without a grant is refused, whether it is a real
    // plugin command or an invented name. "Set_Zoom" shows that command names are compared with
    // letter case.
    for (const char* command :
         {"plugin:window|destroy", "plugin:window|hide", "plugin:window|set_title",
          "plugin:event|listen", "plugin:app|version", "plugin:http|fetch",
          "plugin:opener|open_url", "plugin:window-state|save_window_state", "plugin:shell|execute",
          "plugin:oauth|start", "plugin:global-shortcut|register", "plugin:webview|create_webview",
          "plugin:tray|new", "no_such_command", "Set_Zoom"}) {
        EXPECT_FALSE(allowed(tables, command, "kezo")) << command;
    }
    // A command that is refused and one that does not exist have different texts.
    EXPECT_EQ(vessa::not_allowed_text("plugin:window|destroy"),
              "Command plugin:window|destroy not allowed by ACL");
    EXPECT_EQ(vessa::not_found_text("frobnicate"), "Command frobnicate not found");
}

TEST(PermissionCheck, CoreDefaultAddedToACopyReachesEvents) {
    Result<vessa::Capability> capability = vessa::read_capability(capability_text());
    ASSERT_TRUE(capability);
    // Only this local copy is extended, so the stored capability and the tables of the other tests
    // stay as they are.
    capability->permissions.push_back("core:default");
    Result<vessa::PermissionTables> tables =
        vessa::resolve_permission_tables(permission_manifests(), {capability.value()});
    ASSERT_TRUE(tables) << tables.error();
    EXPECT_TRUE(allowed(tables.value(), "plugin:event|listen", "kezo"));
    EXPECT_TRUE(allowed(tables.value(), "plugin:app|version", "kezo"));
    // Being in the core window plugin is not enough: the default sets do not include destroy, so
    // it stays refused.
    EXPECT_FALSE(allowed(tables.value(), "plugin:window|destroy", "kezo"));
    // core:window:default now adds a second grant to the theme command.
    EXPECT_EQ(tables->allowed.at("plugin:window|theme").size(), 2u);
}

TEST(PermissionCheck, DeniedCommandsWinAndUnknownPermissionsFail) {
    vessa::PermissionTables tables = real_tables();
    // The denial is limited to the label "kezo". There it overrides the grant that the stored
    // capability gives, while "kezo-2" matches no denial and keeps its access.
    vessa::Capability deny;
    deny.identifier = "deny-zoom";
    deny.webviews = {"kezo"};
    deny.permissions = {"deny-set-zoom"};
    ASSERT_TRUE(tables.add_capability(deny));
    EXPECT_FALSE(allowed(tables, "set_zoom", "kezo"));
    EXPECT_TRUE(allowed(tables, "set_zoom", "kezo-2"));

    vessa::Capability broken;
    broken.identifier = "broken";
    broken.webviews = {"*"};
    // The first permission exists and the second does not. If grants were added one at a time, the
    // first would remain after the error.
    broken.permissions = {"allow-quit-app", "core:window:allow-fly"};
    std::size_t before = tables.grant_count();
    Status status = tables.add_capability(broken);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Permission core:window:allow-fly not found");
    // An unchanged count shows that a failing capability is refused as a whole.
    EXPECT_EQ(tables.grant_count(), before);
    // The oauth manifest exists but has no default set, and this is reported like an unknown
    // permission.
    broken.permissions = {"oauth:default"};
    EXPECT_EQ(tables.add_capability(broken).error(), "Permission oauth:default not found");
}

TEST(PermissionCheck, SelfIncludingDefaultSetIsAnError) {
    vessa::ManifestMap manifests;
    // The default set lists itself beside a real permission. Following it blindly would never end,
    // so resolving has to notice the cycle and name the set.
    manifests.emplace("loop", vessa::command_manifest({"spin"}, std::vector<std::string>{
                                                                    "allow-spin", "loop:default"}));
    vessa::Capability capability;
    capability.identifier = "c";
    capability.webviews = {"*"};
    capability.permissions = {"loop:default"};
    Result<vessa::PermissionTables> tables =
        vessa::resolve_permission_tables(std::move(manifests), {capability});
    ASSERT_FALSE(tables);
    EXPECT_EQ(tables.error(), "Permission set loop:default includes itself");
}

TEST(PermissionCheck, RemoteOriginsNeedTheConfiguredOriginsCapability) {
    vessa::PermissionTables tables = real_tables();
    const std::string page = "http://127.0.0.1:8080/start?x=1";
    // The grants present so far are for local pages, so the same command and label fail from this
    // address.
    EXPECT_FALSE(allowed(tables, "download_file", "kezo", page));

    KezoConfig config;
    WindowConfig window;
    window.url_type = "web";
    window.url = "http://127.0.0.1:8080/app/";
    config.windows = {window};
    Result<std::vector<std::string>> patterns = remote_ipc_patterns(config);
    ASSERT_TRUE(patterns) << patterns.error();
    Result<vessa::Capability> capability = configured_origins_capability(patterns.value());
    ASSERT_TRUE(capability) << capability.error();
    EXPECT_EQ(capability->identifier, "kezo-configured-origins");
    EXPECT_EQ(capability->description, "Capability for the kezo app.");
    // This capability lists as many permissions as the stored one but covers remote pages only; it
    // adds to the local grants and does not replace them.
    EXPECT_FALSE(capability->local);
    EXPECT_EQ(capability->permissions.size(), 32u);
    ASSERT_TRUE(tables.add_capability(capability.value()));

    EXPECT_TRUE(allowed(tables, "download_file", "kezo", page));
    EXPECT_TRUE(allowed(tables, "plugin:window|close", "kezo-popup-1", page));
    // The origin alone is not enough: a label in the wrong case and a command without a grant are
    // still refused.
    EXPECT_FALSE(allowed(tables, "download_file", "Kezo", page));
    EXPECT_FALSE(allowed(tables, "plugin:window|destroy", "kezo", page));
    // Each of these three addresses differs from the configured origin in one part: the port, the
    // scheme, then the host.
    EXPECT_FALSE(allowed(tables, "download_file", "kezo", "http://127.0.0.1:8081/"));
    EXPECT_FALSE(allowed(tables, "download_file", "kezo", "https://127.0.0.1:8080/"));
    EXPECT_FALSE(allowed(tables, "download_file", "kezo", "http://127.0.0.2:8080/"));
    EXPECT_TRUE(allowed(tables, "download_file", "kezo"));
    // The local grant and the remote grant stand next to each other under the same command.
    EXPECT_EQ(tables.allowed.at("download_file").size(), 2u);
}

TEST(CallOrigin, OnlyTheAssetOriginIsLocal) {
    EXPECT_TRUE(vessa::call_origin_of("vessa://localhost/index.html").local);
    EXPECT_TRUE(vessa::call_origin_of("vessa://localhost/").local);
    // Each near miss changes one thing, such as a longer host name, another host, another scheme,
    // user info or a port, and that alone makes the origin non-local. Addresses without a host,
    // and an empty one, are not local either.
    for (const char* url : {"vessa://localhost.evil/", "vessa://other/index.html",
                            "http://localhost/", "vessa://user@localhost/", "vessa://localhost:9/",
                            "about:blank", "", "file:///index.html"}) {
        EXPECT_FALSE(vessa::call_origin_of(url).local) << url;
    }
}

TEST(UrlPattern, MatchesByComponent) {
    struct Case {
        const char* pattern;
        const char* url;
        bool matches;
    };
    // A missing port and the scheme's default port are equal, so ":443" matches an https pattern
    // without a port while ":8443" does not. Host case is ignored, and a matching address inside
    // the query of another host does not count. The IPv6 colons are escaped in the pattern and
    // match plain colons in the URL.
    for (Case c : {
             Case{"https://example.com/*", "https://example.com/", true},
             Case{"https://example.com/*", "https://example.com:443/a/b?q=1#h", true},
             Case{"https://example.com/*", "https://EXAMPLE.com/x", true},
             Case{"https://example.com/*", "https://example.com:8443/", false},
             Case{"https://example.com/*", "http://example.com/", false},
             Case{"https://example.com/*", "https://example.com.evil/", false},
             Case{"https://example.com/*", "https://evil/?https://example.com/", false},
             Case{"https://example.com:8443/*", "https://example.com:8443/p", true},
             Case{"https://example.com:8443/*", "https://example.com/p", false},
             Case{"http://[\\:\\:1]:8080/*", "http://[::1]:8080/index.html", true},
             Case{"http://[\\:\\:1]:8080/*", "http://[::2]:8080/index.html", false},
             Case{"http://h/app/*", "http://h/app/x", true},
             Case{"http://h/app/*", "http://h/other", false},
             Case{"http://h/*", "not a url", false},
         }) {
        Result<vessa::UrlPattern> pattern = vessa::UrlPattern::parse(c.pattern);
        ASSERT_TRUE(pattern) << pattern.error();
        // An address that cannot be parsed is a plain mismatch, not an error.
        EXPECT_EQ(pattern->matches(c.url), c.matches) << c.pattern << " vs " << c.url;
    }
    // Refused while parsing the pattern: no scheme, an empty host, a port above 65535, a port that
    // is no number, a group in the path, and a star attached to a host name.
    for (const char* bad : {"example.com/*", "https:///x", "https://h:99999/*", "https://h:x/*",
                            "https://h/(a)", "https://h*/"}) {
        EXPECT_FALSE(vessa::UrlPattern::parse(bad)) << bad;
    }
}

TEST(RemoteIpcPatterns, OnePatternPerOriginWithItsErrors) {
    // Turns each pair of type and address into one window of a fresh configuration.
    auto patterns_of = [](std::vector<std::pair<std::string, std::string>> windows) {
        KezoConfig config;
        for (auto& [url_type, url] : windows) {
            WindowConfig window;
            window.url_type = url_type;
            window.url = url;
            config.windows.push_back(window);
        }
        return remote_ipc_patterns(config);
    };
    // Local windows need no remote access and add no pattern, which gives an empty list and not an
    // error.
    EXPECT_TRUE(patterns_of({{"local", "index.html"}})->empty());
    // Two windows on the same origin share one pattern, since path and query are dropped.
    EXPECT_EQ(
        patterns_of({{"web", "https://example.com/a"}, {"web", "https://example.com/b?x"}}).value(),
        (std::vector<std::string>{"https://example.com/*"}));
    // The default port disappears and the host is lower-cased, so differently written forms of an
    // origin give the same pattern; the next case keeps its port because 8443 is not the default.
    EXPECT_EQ(patterns_of({{"web", "https://Example.com:443/"}}).value(),
              (std::vector<std::string>{"https://example.com/*"}));
    EXPECT_EQ(patterns_of({{"web", "https://example.com:8443/deep/path"}}).value(),
              (std::vector<std::string>{"https://example.com:8443/*"}));
    EXPECT_EQ(patterns_of({{"web", "http://[::1]:8080/"}}).value(),
              (std::vector<std::string>{"http://[\\:\\:1]:8080/*"}));

    // A file address fails on both the host and the scheme. The hostname error is the one
    // expected, so that check takes precedence.
    EXPECT_EQ(patterns_of({{"web", "file:///srv/index.html"}}).error(),
              "Remote IPC requires a hostname");
    EXPECT_EQ(patterns_of({{"web", "ftp://example.com/"}}).error(),
              "Remote IPC requires a literal HTTP or HTTPS origin");
    // An address with no scheme cannot be read as absolute, and the URL parser's reason comes
    // through unchanged.
    EXPECT_EQ(patterns_of({{"web", "index.html"}}).error(), "relative URL without a base");
}

}  // namespace
}  // namespace kezo
