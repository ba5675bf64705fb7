/*
 * Describes which commands pages can be granted and turns that into permission tables. The name
 * lists feed permission_manifests, which pairs the commands of each plug-in with the permissions
 * in its default set. build_permission_tables parses the embedded capability text and resolves it
 * against those manifests, handing a parse error back instead of tables. Commands are spelled with
 * underscores and permissions with dashes, and allow_each bridges the two. A new command belongs
 * in its plug-in's list, and in the default set only if pages should get it by default.
 */
#include "context/permissions.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kezo {

namespace embedded {
// Without extern, a const at namespace scope would have internal linkage and would need its value
// right here.
extern const std::string_view capability_json;
}

namespace {

using Names = std::vector<std::string>;

// Derives permission names from command names, keeping order and duplicates: "emit_to" becomes
// "allow-emit-to". The loop variable is a copy because the replacement edits it in place. An empty
// list gives an empty set.
Names allow_each(const Names& commands) {
    Names set;
    for (std::string command : commands) {
        std::replace(command.begin(), command.end(), '_', '-');
        set.push_back("allow-" + command);
    }
    return set;
}

// These lists are vectors filled during static initialisation, so permission_manifests must not be
// called from a static initialiser in another source file, where they may not be constructed yet.
const Names APP_COMMANDS = {
    "clear_dock_badge",     "close_notification", "download_file",
    "increment_dock_badge", "quit_app",           "reveal_download",
    "send_notification",    "set_dock_badge",     "set_dock_badge_label",
    "set_title_bar_color",  "set_zoom",           "update_theme_mode",
    "webview_navigate",
};

const Names APP_PLUGIN_COMMANDS = {
    "app_hide",
    "app_show",
    "bundle_type",
    "default_window_icon",
    "exit",
    "fetch_data_store_identifiers",
    "identifier",
    "name",
    "register_listener",
    "remove_data_store",
    "remove_listener",
    "set_app_theme",
    "set_dock_visibility",
    "supports_multiple_windows",
    "vessa_version",
    "version",
};

const Names EVENT_COMMANDS = {"emit", "emit_to", "listen", "unlisten"};
// Command names are unique only within a list: "new" also stands in the menu and tray lists. The
// manifest key, such as core:image, keeps them apart.
const Names IMAGE_COMMANDS = {"from_bytes", "from_path", "new", "rgba", "size"};

const Names MENU_COMMANDS = {
    "append",
    "create_default",
    "get",
    "insert",
    "is_checked",
    "is_enabled",
    "items",
    "new",
    "popup",
    "prepend",
    "remove",
    "remove_at",
    "set_accelerator",
    "set_as_app_menu",
    "set_as_help_menu_for_nsapp",
    "set_as_window_menu",
    "set_as_windows_menu_for_nsapp",
    "set_checked",
    "set_enabled",
    "set_icon",
    "set_text",
    "text",
};

const Names PATH_COMMANDS = {"basename", "dirname",   "extname", "is_absolute",
                             "join",     "normalize", "resolve", "resolve_directory"};

const Names TRAY_COMMANDS = {
    "get_by_id",
    "new",
    "remove_by_id",
    "set_icon",
    "set_icon_as_template",
    "set_icon_with_as_template",
    "set_menu",
    "set_show_menu_on_left_click",
    "set_temp_dir_path",
    "set_title",
    "set_tooltip",
    "set_visible",
};

const Names WEBVIEW_COMMANDS = {
    "clear_all_browsing_data",
    "create_webview",
    "create_webview_window",
    "get_all_webviews",
    "internal_toggle_devtools",
    "print",
    "reparent",
    "set_webview_auto_resize",
    "set_webview_background_color",
    "set_webview_focus",
    "set_webview_position",
    "set_webview_size",
    "set_webview_zoom",
    "webview_close",
    "webview_hide",
    "webview_position",
    "webview_show",
    "webview_size",
};

const Names WINDOW_COMMANDS = {
    "activity_name",
    "available_monitors",
    "center",
    "close",
    "create",
    "current_monitor",
    "cursor_position",
    "destroy",
    "get_all_windows",
    "hide",
    "inner_position",
    "inner_size",
    "internal_toggle_maximize",
    "is_always_on_top",
    "is_closable",
    "is_decorated",
    "is_enabled",
    "is_focused",
    "is_fullscreen",
    "is_maximizable",
    "is_maximized",
    "is_minimizable",
    "is_minimized",
    "is_resizable",
    "is_visible",
    "maximize",
    "minimize",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "request_user_attention",
    "scale_factor",
    "scene_identifier",
    "set_always_on_bottom",
    "set_always_on_top",
    "set_background_color",
    "set_badge_count",
    "set_badge_label",
    "set_closable",
    "set_content_protected",
    "set_cursor_grab",
    "set_cursor_icon",
    "set_cursor_position",
    "set_cursor_visible",
    "set_decorations",
    "set_effects",
    "set_enabled",
    "set_focus",
    "set_focusable",
    "set_fullscreen",
    "set_fullscreen_on_monitor",
    "set_icon",
    "set_ignore_cursor_events",
    "set_max_size",
    "set_maximizable",
    "set_min_size",
    "set_minimizable",
    "set_overlay_icon",
    "set_position",
    "set_progress_bar",
    "set_resizable",
    "set_shadow",
    "set_simple_fullscreen",
    "set_size",
    "set_size_constraints",
    "set_skip_taskbar",
    "set_theme",
    "set_title",
    "set_title_bar_style",
    "set_visible_on_all_workspaces",
    "show",
    "start_dragging",
    "start_resize_dragging",
    "theme",
    "title",
    "toggle_maximize",
    "unmaximize",
    "unminimize",
};

// A subset of WINDOW_COMMANDS, used for the default set. Commands such as close, hide and set_size
// are left out on purpose of the split: adding a name here widens what core:window:default covers,
// while adding it to WINDOW_COMMANDS alone does not.
const Names WINDOW_DEFAULTS = {
    "get_all_windows",    "scale_factor",
    "inner_position",     "outer_position",
    "inner_size",         "outer_size",
    "is_fullscreen",      "is_minimized",
    "is_maximized",       "is_focused",
    "is_decorated",       "is_resizable",
    "is_maximizable",     "is_minimizable",
    "is_closable",        "is_visible",
    "is_enabled",         "title",
    "current_monitor",    "primary_monitor",
    "monitor_from_point", "available_monitors",
    "cursor_position",    "theme",
    "is_always_on_top",   "activity_name",
    "scene_identifier",   "internal_toggle_maximize",
};

const Names GLOBAL_SHORTCUT_COMMANDS = {"is_registered", "register", "register_all", "unregister",
                                        "unregister_all"};
const Names HTTP_COMMANDS = {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body",
                             "fetch_send"};

const Names NOTIFICATION_COMMANDS = {
    "batch",
    "cancel",
    "check_permissions",
    "create_channel",
    "delete_channel",
    "get_active",
    "get_pending",
    "is_permission_granted",
    "list_channels",
    "notify",
    "permission_state",
    "register_action_types",
    "register_listener",
    "remove_active",
    "remove_listener",
    "request_permission",
    "show",
};

const Names OAUTH_COMMANDS = {"cancel", "start"};
const Names OPENER_COMMANDS = {"open_path", "open_url", "reveal_item_in_dir"};
const Names SHELL_COMMANDS = {"execute", "kill", "open", "spawn", "stdin_write"};
const Names WINDOW_STATE_COMMANDS = {"filename", "restore_state", "save_window_state"};

// Built apart from the other manifests because its default set also names a permission that
// carries a URL scope rather than a command. The names are written out by hand, so they need the
// dashed form that allow_each would produce. allow-open-path is not among the defaults.
vessa::PermissionManifest opener_manifest() {
    vessa::PermissionManifest manifest = vessa::command_manifest(
        OPENER_COMMANDS, Names{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"});
    vessa::Permission urls;
    urls.identifier = "allow-default-urls";
    // The double braces matter: nlohmann::json reads a list of string-keyed pairs as an object,
    // here one with the key url and the value "mailto:*", whereas a single pair of braces would
    // give a two-element array.
    urls.scope_allow = std::vector<nlohmann::json>{
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    // The key is the permission's own identifier, the same text as in the default set above, so a
    // rename has to touch both.
    manifest.permissions.emplace(urls.identifier, std::move(urls));
    return manifest;
}

}  // namespace

std::string_view capability_text() {
    return embedded::capability_json;
}

// Builds a new map on each call. The first argument of command_manifest lists the commands, the
// second the default set: nullopt passes no set, while an empty Names passes a set with nothing in
// it.
vessa::ManifestMap permission_manifests() {
    vessa::ManifestMap map;
    map.emplace(std::string(vessa::APP_MANIFEST_KEY),
                vessa::command_manifest(APP_COMMANDS, std::nullopt));
    // core has no commands of its own; its default set refers to the default sets of the nine
    // core: manifests below. A further core: manifest joins core:default only when it is named
    // here too.
    map.emplace("core",
                vessa::command_manifest(
                    {}, Names{"core:path:default", "core:event:default", "core:window:default",
                              "core:webview:default", "core:app:default", "core:image:default",
                              "core:resources:default", "core:menu:default", "core:tray:default"}));
    // Eight of the sixteen commands are defaults. Those left out include exit, app_hide,
    // remove_data_store and set_app_theme.
    map.emplace("core:app", vessa::command_manifest(
                                APP_PLUGIN_COMMANDS,
                                allow_each({"version", "name", "vessa_version", "identifier",
                                            "bundle_type", "register_listener", "remove_listener",
                                            "supports_multiple_windows"})));
    map.emplace("core:event",
                vessa::command_manifest(EVENT_COMMANDS,
                                        allow_each({"listen", "unlisten", "emit", "emit_to"})));
    map.emplace("core:image", vessa::command_manifest(IMAGE_COMMANDS, allow_each(IMAGE_COMMANDS)));
    map.emplace("core:menu", vessa::command_manifest(MENU_COMMANDS, allow_each(MENU_COMMANDS)));
    map.emplace("core:path", vessa::command_manifest(PATH_COMMANDS, allow_each(PATH_COMMANDS)));
    map.emplace("core:resources", vessa::command_manifest({"close"}, Names{"allow-close"}));
    map.emplace("core:tray", vessa::command_manifest(TRAY_COMMANDS, allow_each(TRAY_COMMANDS)));
    // Only these four are defaults, so creating, closing, moving or resizing a webview is not part
    // of the default set.
    map.emplace("core:webview",
                vessa::command_manifest(WEBVIEW_COMMANDS,
                                        allow_each({"get_all_webviews", "webview_position",
                                                    "webview_size", "internal_toggle_devtools"})));
    map.emplace("core:window",
                vessa::command_manifest(WINDOW_COMMANDS, allow_each(WINDOW_DEFAULTS)));
    // The empty set means that no shortcut command is granted through this plug-in's defaults.
    map.emplace("global-shortcut", vessa::command_manifest(GLOBAL_SHORTCUT_COMMANDS, Names{}));
    map.emplace("http", vessa::command_manifest(HTTP_COMMANDS, allow_each(HTTP_COMMANDS)));
    map.emplace("notification",
                vessa::command_manifest(NOTIFICATION_COMMANDS, allow_each(NOTIFICATION_COMMANDS)));
    map.emplace("oauth", vessa::command_manifest(OAUTH_COMMANDS, std::nullopt));
    map.emplace("opener", opener_manifest());
    // Of the five shell commands only open is a default; execute, spawn, kill and stdin_write stay
    // outside it.
    map.emplace("shell", vessa::command_manifest(SHELL_COMMANDS, Names{"allow-open"}));
    map.emplace("window-state",
                vessa::command_manifest(WINDOW_STATE_COMMANDS, allow_each(WINDOW_STATE_COMMANDS)));
    return map;
}

// The capability is parsed first, so on bad text no manifests are built and the reader's error is
// passed on unchanged. Errors from the resolving step reach the caller through the same Result,
// and generate_context stops the process on either.
Result<vessa::PermissionTables> build_permission_tables() {
    Result<vessa::Capability> capability = vessa::read_capability(capability_text());
    if (!capability) {
        return failure<vessa::PermissionTables>(capability.error());
    }
    return vessa::resolve_permission_tables(permission_manifests(), {capability.value()});
}

}  // namespace kezo
