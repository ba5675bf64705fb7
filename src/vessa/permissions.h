#pragma once

// Which commands a page may call, from which web views and from which origins.
// Capabilities name permissions; manifests say which commands a permission
// allows or denies; resolution turns capabilities into per-command grants that
// every page call is checked against before any handler runs.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "vessa/result.h"
#include "vessa/url_pattern.h"

namespace vessa {

// The manifest of the application's own commands; its permissions are named bare.
inline constexpr std::string_view APP_MANIFEST_KEY = "__app-acl__";

struct Permission {
    std::string identifier;
    std::vector<std::string> commands_allow;
    std::vector<std::string> commands_deny;
    std::optional<std::vector<nlohmann::json>> scope_allow;
    std::optional<std::vector<nlohmann::json>> scope_deny;
};

struct PermissionManifest {
    // Granted together by "<manifest key>:default".
    std::optional<std::vector<std::string>> default_set;
    std::map<std::string, Permission> permissions;
};

using ManifestMap = std::map<std::string, PermissionManifest>;

// "allow-" and "deny-" permissions for each command (underscores become dashes),
// and the default set as given.
PermissionManifest command_manifest(const std::vector<std::string>& commands,
                                    std::optional<std::vector<std::string>> default_set);

// The name a page calls a manifest's command by: bare for the application's
// own commands, else "plugin:" + the key without a leading "core:" + "|" + command.
std::string command_key(std::string_view manifest_key, std::string_view command);

// A whole-label glob ("*" matches any run of characters, "/" included;
// case-sensitive), compiled once.
class LabelPattern {
  public:
    explicit LabelPattern(std::string text);
    bool matches(std::string_view label) const;
    const std::string& text() const { return text_; }

  private:
    struct Free {
        void operator()(GPatternSpec* pattern) const { g_pattern_spec_free(pattern); }
    };
    std::string text_;
    std::shared_ptr<GPatternSpec> spec_;
};

// Where a calling page comes from: the application's own asset origin, or a
// remote address.
struct CallOrigin {
    bool local = false;
    std::string url;
};

// Local exactly for pages under vessa://localhost.
CallOrigin call_origin_of(std::string_view page_url);

struct GrantContext {
    bool local = true;
    std::optional<UrlPattern> remote;
};

struct CommandGrant {
    GrantContext context;
    std::vector<LabelPattern> window_patterns;
    std::vector<LabelPattern> webview_patterns;
    std::optional<std::uint64_t> scope_id;
};

// Command key -> grants, in ascending byte order of the key.
using ResolvedCommandTable = std::map<std::string, std::vector<CommandGrant>>;

struct Capability {
    std::string identifier;
    std::string description;
    // Applies to the application's own pages.
    bool local = true;
    // Address patterns of remote pages it applies to.
    std::vector<std::string> remote_urls;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    std::vector<std::string> permissions;
};

// Reads a capability text ("identifier", "description", "webviews", "windows",
// "permissions", "local", "remote": {"urls": [...]}); unknown keys are ignored.
Result<Capability> read_capability(std::string_view text);

struct CallSite {
    std::string_view command;
    const CallOrigin& origin;
    std::string_view window_label;
    std::string_view webview_label;
};

struct PermissionTables {
    ManifestMap manifests;
    ResolvedCommandTable allowed;
    ResolvedCommandTable denied;

    // Resolves a capability into grants by the manifests; on failure the
    // tables stay as they were.
    Status add_capability(const Capability& capability);

    // The grant that allows the call, or none when the call is refused.
    const CommandGrant* check(const CallSite& call) const;

    std::size_t grant_count() const;
};

Result<PermissionTables> resolve_permission_tables(ManifestMap manifests,
                                                   const std::vector<Capability>& capabilities);

// "Command {} not allowed by ACL"
std::string not_allowed_text(std::string_view command);
// "Command {} not found"
std::string not_found_text(std::string_view command);

}  // namespace vessa
