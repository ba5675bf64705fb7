/*
 * Decides which page may run which command. A capability read from JSON names windows, web views,
 * URLs and permission identifiers; add_capability follows the identifiers through the manifests
 * and stores a grant per context and command in the allowed or denied table, under the key
 * command_key builds. A check looks a call up by that key, so calls must carry keys of the same
 * form, such as plugin:window|close. A grant matches only if the page's origin and at least one of
 * its labels fit, and a matching denial wins.
 */
#include "vessa/permissions.h"

#include <algorithm>
#include <functional>

#include <glib.h>

namespace vessa {

namespace {

std::string dashed(std::string_view command) {
    std::string name(command);
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

using Visit = std::function<void(const std::string& manifest_key, const Permission&)>;

// Walks a permission identifier to the permissions it stands for; a default
// set is followed entry by entry, entries without a colon naming permissions
// of the same manifest.
class Resolver {
  public:
    explicit Resolver(const ManifestMap& manifests) : manifests_(manifests) {}

    // Calls visit for each permission reached, in listed order. When it fails, visit may already
    // have run for earlier entries, so the caller must be able to drop that work, as
    // add_capability does with its copies.
    Status reach(const std::string& identifier, std::string_view home_manifest,
                 const Visit& visit) {
        // Split at the last colon, because manifest keys can contain one: core:window:allow-close
        // gives core:window and allow-close. A bare allow-close belongs to the home manifest.
        std::size_t colon = identifier.rfind(':');
        std::string manifest_key =
            colon == std::string::npos ? std::string(home_manifest) : identifier.substr(0, colon);
        std::string name = colon == std::string::npos ? identifier : identifier.substr(colon + 1);
        auto manifest = manifests_.find(manifest_key);
        if (manifest == manifests_.end()) {
            return failure("Permission " + identifier + " not found");
        }
        if (name != "default") {
            auto permission = manifest->second.permissions.find(name);
            if (permission == manifest->second.permissions.end()) {
                return failure("Permission " + identifier + " not found");
            }
            visit(manifest_key, permission->second);
            return success();
        }
        if (!manifest->second.default_set) {
            return failure("Permission " + identifier + " not found");
        }
        std::string set_name = manifest_key + ":default";
        // open_sets_ holds only the sets on the current path, so two entries may lead to the same
        // set one after the other; a set met again inside itself would recurse without end.
        if (std::find(open_sets_.begin(), open_sets_.end(), set_name) != open_sets_.end()) {
            return failure("Permission set " + set_name + " includes itself");
        }
        open_sets_.push_back(set_name);
        for (const std::string& entry : *manifest->second.default_set) {
            Status status = reach(entry, manifest_key, visit);
            if (!status) {
                open_sets_.pop_back();
                return status;
            }
        }
        open_sets_.pop_back();
        return success();
    }

  private:
    const ManifestMap& manifests_;
    std::vector<std::string> open_sets_;
};

std::vector<LabelPattern> compile_all(const std::vector<std::string>& texts) {
    std::vector<LabelPattern> patterns;
    patterns.reserve(texts.size());
    for (const std::string& text : texts) {
        patterns.emplace_back(text);
    }
    return patterns;
}

// False for an empty list, so a capability with neither windows nor webviews matches no call.
bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const LabelPattern& pattern) { return pattern.matches(label); });
}

// A local page needs a local context and any other page a URL pattern that matches, so neither
// profits from the other's grants. One label is then enough: a grant for window main covers the
// web views in it, whatever their own labels.
bool grant_matches(const CommandGrant& grant, const CallSite& call) {
    if (call.origin.local) {
        if (!grant.context.local) {
            return false;
        }
    } else if (!grant.context.remote || !grant.context.remote->matches(call.origin.url)) {
        return false;
    }
    if (any_matches(grant.webview_patterns, call.webview_label)) {
        return true;
    }
    return any_matches(grant.window_patterns, call.window_label);
}

// Returns the first matching grant in the order they were added. The pointer leads into the table
// and must not be kept across a successful add_capability, which replaces the table.
const CommandGrant* find_match(const ResolvedCommandTable& table, const CallSite& call) {
    auto entry = table.find(std::string(call.command));
    if (entry == table.end()) {
        return nullptr;
    }
    for (const CommandGrant& grant : entry->second) {
        if (grant_matches(grant, call)) {
            return &grant;
        }
    }
    return nullptr;
}

Result<std::vector<std::string>> string_list(const nlohmann::json& value, const char* key) {
    auto found = value.find(key);
    std::vector<std::string> items;
    // A missing key and an explicit null both mean an empty list, while a single item of another
    // type refuses the whole list.
    if (found == value.end() || found->is_null()) {
        return items;
    }
    if (!found->is_array()) {
        return failure<std::vector<std::string>>(std::string("`") + key +
                                                 "` must be a list of strings");
    }
    for (const nlohmann::json& item : *found) {
        if (!item.is_string()) {
            return failure<std::vector<std::string>>(std::string("`") + key +
                                                     "` must be a list of strings");
        }
        items.push_back(item.get<std::string>());
    }
    return items;
}

}  // namespace

// Makes an allow and a deny permission for each command: read_file gives allow-read-file and
// deny-read-file, while their command lists keep read_file, the spelling that goes into the table
// key.
PermissionManifest command_manifest(const std::vector<std::string>& commands,
                                    std::optional<std::vector<std::string>> default_set) {
    PermissionManifest manifest;
    manifest.default_set = std::move(default_set);
    for (const std::string& command : commands) {
        Permission allow;
        allow.identifier = "allow-" + dashed(command);
        allow.commands_allow = {command};
        Permission deny;
        deny.identifier = "deny-" + dashed(command);
        deny.commands_deny = {command};
        manifest.permissions.emplace(allow.identifier, std::move(allow));
        manifest.permissions.emplace(deny.identifier, std::move(deny));
    }
    return manifest;
}

// core:window with close gives plugin:window|close, shell with open gives plugin:shell|open, and
// the app manifest leaves the command bare.
std::string command_key(std::string_view manifest_key, std::string_view command) {
    if (manifest_key == APP_MANIFEST_KEY) {
        return std::string(command);
    }
    std::string_view plugin = manifest_key;
    if (plugin.substr(0, 5) == "core:") {
        plugin.remove_prefix(5);
    }
    return "plugin:" + std::string(plugin) + "|" + std::string(command);
}

// spec_ is compiled from text_, so text_ must be declared before it in the class: members are
// built in declaration order. In a pattern * stands for any run of characters and ? for one, so
// main-* matches main-2 but not main.
LabelPattern::LabelPattern(std::string text)
    : text_(std::move(text)), spec_(g_pattern_spec_new(text_.c_str()), Free{}) {}

bool LabelPattern::matches(std::string_view label) const {
    std::string owned(label);
    return g_pattern_spec_match_string(spec_.get(), owned.c_str());
}

CallOrigin call_origin_of(std::string_view page_url) {
    CallOrigin origin;
    origin.url = std::string(page_url);
    g_autoptr(GUri) uri = g_uri_parse(origin.url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) {
        return origin;
    }
    const char* host = g_uri_get_host(uri);
    // Scheme and host compare without regard to case. The null test must come before the host
    // comparison, and a port of -1 means none was given, so localhost:80 is not local, nor is an
    // address with user information.
    origin.local = g_ascii_strcasecmp(g_uri_get_scheme(uri), "vessa") == 0 && host != nullptr &&
                   g_ascii_strcasecmp(host, "localhost") == 0 && g_uri_get_port(uri) == -1 &&
                   g_uri_get_userinfo(uri) == nullptr;
    return origin;
}

Result<Capability> read_capability(std::string_view text) {
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return failure<Capability>("capability text is not a JSON object");
    }
    Capability capability;
    auto identifier = value.find("identifier");
    if (identifier == value.end() || !identifier->is_string()) {
        return failure<Capability>("capability needs a string `identifier`");
    }
    capability.identifier = identifier->get<std::string>();
    auto description = value.find("description");
    if (description != value.end() && description->is_string()) {
        capability.description = description->get<std::string>();
    }
    auto local = value.find("local");
    // An absent key keeps the value Capability starts with.
    if (local != value.end()) {
        if (!local->is_boolean()) {
            return failure<Capability>("`local` must be a boolean");
        }
        capability.local = local->get<bool>();
    }
    auto remote = value.find("remote");
    if (remote != value.end() && remote->is_object()) {
        Result<std::vector<std::string>> urls = string_list(*remote, "urls");
        if (!urls) {
            return failure<Capability>(urls.error());
        }
        capability.remote_urls = std::move(urls.value());
    }
    for (auto [key, target] :
         {std::pair{"windows", &capability.windows}, std::pair{"webviews", &capability.webviews},
          std::pair{"permissions", &capability.permissions}}) {
        Result<std::vector<std::string>> list = string_list(value, key);
        if (!list) {
            return failure<Capability>(list.error());
        }
        *target = std::move(list.value());
    }
    // string_list reads a missing key as an empty list, so only this test tells a forgotten
    // permissions list from an empty one.
    if (value.find("permissions") == value.end()) {
        return failure<Capability>("capability needs a `permissions` list");
    }
    return capability;
}

// All or nothing: grants are gathered in copies and put in place only after every identifier has
// resolved, so a failure leaves both tables as they were. Contexts multiply grants: local plus two
// URLs makes three, and a permission allowing two commands then adds six.
Status PermissionTables::add_capability(const Capability& capability) {
    std::vector<GrantContext> contexts;
    // With neither local nor URLs there is no context: identifiers are still resolved, so an
    // unknown one is reported, but nothing is granted.
    if (capability.local) {
        contexts.push_back(GrantContext{true, std::nullopt});
    }
    for (const std::string& url : capability.remote_urls) {
        Result<UrlPattern> pattern = UrlPattern::parse(url);
        if (!pattern) {
            return failure(pattern.error());
        }
        contexts.push_back(GrantContext{false, std::move(pattern.value())});
    }
    std::vector<LabelPattern> windows = compile_all(capability.windows);
    std::vector<LabelPattern> webviews = compile_all(capability.webviews);

    ResolvedCommandTable allowed_now = allowed;
    ResolvedCommandTable denied_now = denied;
    Resolver resolver(manifests);
    for (const std::string& identifier : capability.permissions) {
        Status status = resolver.reach(
            identifier, APP_MANIFEST_KEY,
            [&](const std::string& manifest_key, const Permission& permission) {
                for (const GrantContext& context : contexts) {
                    CommandGrant grant{context, windows, webviews, std::nullopt};
                    for (const std::string& command : permission.commands_allow) {
                        allowed_now[command_key(manifest_key, command)].push_back(grant);
                    }
                    for (const std::string& command : permission.commands_deny) {
                        denied_now[command_key(manifest_key, command)].push_back(grant);
                    }
                }
            });
        if (!status) {
            return status;
        }
    }
    allowed = std::move(allowed_now);
    denied = std::move(denied_now);
    return success();
}

// Null means refused, whether by a denial or for want of a grant. Denials match by origin and
// label too, so one for window main does not by itself block other windows. The order in which
// capabilities were added does not change whether a call is allowed.
const CommandGrant* PermissionTables::check(const CallSite& call) const {
    if (find_match(denied, call) != nullptr) {
        return nullptr;
    }
    return find_match(allowed, call);
}

// Leaves denials out and counts a permission reached twice as two, since grants are not merged.
std::size_t PermissionTables::grant_count() const {
    std::size_t count = 0;
    for (const auto& [key, grants] : allowed) {
        count += grants.size();
    }
    return count;
}

Result<PermissionTables> resolve_permission_tables(ManifestMap manifests,
                                                   const std::vector<Capability>& capabilities) {
    PermissionTables tables;
    // Set first, since add_capability looks up its identifiers in these manifests.
    tables.manifests = std::move(manifests);
    for (const Capability& capability : capabilities) {
        // The first capability that fails ends the load, and the tables built so far are dropped.
        Status status = tables.add_capability(capability);
        if (!status) {
            return failure<PermissionTables>(status.error());
        }
    }
    return tables;
}

std::string not_allowed_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

}  // namespace vessa
