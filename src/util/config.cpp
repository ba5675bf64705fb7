/*
 * Reads the program's configuration from JSON text or from already parsed JSON values, and writes
 * window configurations back out. Tables tie each JSON key to a struct member, and the generic
 * read_record walks a table to fill a record. Nested records are reached through the read_value
 * overloads, which use the same tables. All public readers end in finish(), which turns the
 * outcome into a Result and, on request, hands out the detailed error.
 */
#include "util/config.h"

#include "util/record_reader.h"

namespace kezo {

// These stay in namespace kezo, outside the anonymous one, and must match the definitions further
// down exactly; a differing signature would declare a separate overload.
ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, WindowConfig& out);
ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node,
                       PlatformSpecific<std::string>& out);
ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, PlatformSpecific<bool>& out);

namespace {

// One table for each value type T, built on the first call and kept for the life of the process.
// Initialisation of a function-local static is thread-safe, and returning a reference avoids
// copying the table.
template <typename T>
const std::vector<FieldSpec<PlatformSpecific<T>>>& platform_fields() {
    using P = PlatformSpecific<T>;
    static const std::vector<FieldSpec<P>> fields = {
        field("macos", &P::macos, true),
        field("linux", &P::linux, true),
        field("windows", &P::windows, true),
    };
    return fields;
}

// The keys here are the same ones serialize_window_config writes. A new member has to be added in
// both places, or it is lost in a write and read round trip.
const std::vector<FieldSpec<WindowConfig>>& window_fields() {
    using W = WindowConfig;
    static const std::vector<FieldSpec<W>> fields = {
        field("url", &W::url, true),
        field("hide_title_bar", &W::hide_title_bar, true),
        field("transparent_title_bar", &W::transparent_title_bar, false),
        field("hide_window_decorations", &W::hide_window_decorations, false),
        field("fullscreen", &W::fullscreen, true),
        field("maximize", &W::maximize, true),
        field("width", &W::width, true),
        field("height", &W::height, true),
        field("resizable", &W::resizable, true),
        field("url_type", &W::url_type, true),
        field("always_on_top", &W::always_on_top, true),
        field("dark_mode", &W::dark_mode, true),
        field("disabled_web_shortcuts", &W::disabled_web_shortcuts, true),
        field("activation_shortcut", &W::activation_shortcut, true),
        field("hide_on_close", &W::hide_on_close, true),
        field("incognito", &W::incognito, true),
        field("restore_last_url", &W::restore_last_url, false),
        field("password_autosave", &W::password_autosave, false),
        field("title", &W::title, false),
        field("enable_wasm", &W::enable_wasm, true),
        field("new_window", &W::new_window, false),
        field("start_to_tray", &W::start_to_tray, true),
        field("force_internal_navigation", &W::force_internal_navigation, false),
        field("internal_url_regex", &W::internal_url_regex, false),
        field("enable_find", &W::enable_find, false),
        field("navigation_buttons", &W::navigation_buttons, false),
        field("site_styles", &W::site_styles, false),
        field("zoom", &W::zoom, false),
        field("min_width", &W::min_width, false),
        field("min_height", &W::min_height, false),
        field("ignore_certificate_errors", &W::ignore_certificate_errors, false),
    };
    return fields;
}

const std::vector<FieldSpec<KezoConfig>>& kezo_fields() {
    using K = KezoConfig;
    // user_script has no entry, so it is not read from the JSON; run() fills it from the
    // compiled-in script.
    static const std::vector<FieldSpec<K>> fields = {
        field("windows", &K::windows, true),
        field("user_agent", &K::user_agent, true),
        field("system_tray", &K::system_tray, true),
        field("system_tray_path", &K::system_tray_path, true),
        field("proxy_url", &K::proxy_url, true),
        field("download_dir", &K::download_dir, false),
        field("basic_auth", &K::basic_auth, false),
        field("multi_instance", &K::multi_instance, false),
        field("multi_window", &K::multi_window, false),
        field("launch_at_login", &K::launch_at_login, false),
        field("content_blocking", &K::content_blocking, false),
    };
    return fields;
}

// Takes the record by value so that a caller can move it in. On failure the partly filled record
// is dropped and only the message is returned.
template <typename R>
Result<R> finish(ReadOutcome outcome, R record, ReaderError* error) {
    // The sense is the reverse of Result: an outcome that holds something is an error, and an
    // empty one means success.
    if (outcome) {
        // Passing null for error is allowed; on success the target is left untouched.
        if (error != nullptr) {
            *error = *outcome;
        }
        return failure<R>(outcome->to_string());
    }
    return record;
}

// Shared by the readers that start from a parsed value. Here the context is created without source
// text, since there is none, unlike in read_kezo_config for text.
template <typename R>
Result<R> read_from_value(const nlohmann::json& value, const std::string& what,
                          const std::vector<FieldSpec<R>>& fields, ReaderError* error) {
    R record;
    ReadContext ctx;
    ReadOutcome outcome = read_record(ctx, json_node_from_value(value), what, fields, record);
    return finish(outcome, std::move(record), error);
}

}  // namespace

// The nested records, found by the generic readers through the declarations above.
ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, WindowConfig& out) {
    // Starts from a fresh record, so nothing from an earlier use of out survives in a member that
    // the input does not set.
    out = WindowConfig{};
    return read_record(ctx, node, "struct WindowConfig", window_fields(), out);
}

// Both PlatformSpecific overloads use the same record name and differ only in the table, which is
// picked by the value type.
ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node,
                       PlatformSpecific<std::string>& out) {
    return read_record(ctx, node, "struct PlatformSpecific", platform_fields<std::string>(), out);
}

ReadOutcome read_value(const ReadContext& ctx, const JsonNode& node, PlatformSpecific<bool>& out) {
    return read_record(ctx, node, "struct PlatformSpecific", platform_fields<bool>(), out);
}

// Works in two stages, each with its own kind of error: first the text must be valid JSON, then
// the document must fit the record. Either failure is returned as a message and, if error is not
// null, also as a ReaderError.
Result<KezoConfig> read_kezo_config(std::string_view text, ReaderError* error) {
    // A local target lets the parser always be given a valid pointer, even when the caller passed
    // null.
    ReaderError syntax;
    Result<JsonDocument> document = parse_json_document(text, &syntax);
    if (!document) {
        if (error != nullptr) {
            *error = syntax;
        }
        return failure<KezoConfig>(document.error());
    }
    KezoConfig config;
    // The context is given the address of the document's text, so document has to stay alive until
    // read_record returns.
    ReadContext ctx(&document->text);
    ReadOutcome outcome =
        read_record(ctx, document->root, "struct KezoConfig", kezo_fields(), config);
    return finish(outcome, std::move(config), error);
}

// For a configuration that is already parsed; there is no syntax stage, so only a misfit with the
// record can fail.
Result<KezoConfig> read_kezo_config(const nlohmann::json& value, ReaderError* error) {
    return read_from_value(value, "struct KezoConfig", kezo_fields(), error);
}

// Reads a single window through the same table as the entries nested in a whole configuration, so
// both follow the same rules.
Result<WindowConfig> read_window_config(const nlohmann::json& value, ReaderError* error) {
    return read_from_value(value, "struct WindowConfig", window_fields(), error);
}

Result<PlatformSpecific<std::string>> read_platform_specific_string(const nlohmann::json& value,
                                                                    ReaderError* error) {
    return read_from_value(value, "struct PlatformSpecific", platform_fields<std::string>(), error);
}

Result<PlatformSpecific<bool>> read_platform_specific_bool(const nlohmann::json& value,
                                                           ReaderError* error) {
    return read_from_value(value, "struct PlatformSpecific", platform_fields<bool>(), error);
}

// Writes every member in the window table, including those that still have their default value, so
// the set of keys does not depend on the contents.
nlohmann::json serialize_window_config(const WindowConfig& c) {
    // nlohmann::json keeps object keys sorted, which gives the ascending byte order.
    nlohmann::json out = nlohmann::json::object();
    out["url"] = c.url;
    out["hide_title_bar"] = c.hide_title_bar;
    out["transparent_title_bar"] = c.transparent_title_bar;
    out["hide_window_decorations"] = c.hide_window_decorations;
    out["fullscreen"] = c.fullscreen;
    out["maximize"] = c.maximize;
    out["width"] = c.width;
    out["height"] = c.height;
    out["resizable"] = c.resizable;
    out["url_type"] = c.url_type;
    out["always_on_top"] = c.always_on_top;
    out["dark_mode"] = c.dark_mode;
    out["disabled_web_shortcuts"] = c.disabled_web_shortcuts;
    out["activation_shortcut"] = c.activation_shortcut;
    out["hide_on_close"] = c.hide_on_close;
    out["incognito"] = c.incognito;
    out["restore_last_url"] = c.restore_last_url;
    out["password_autosave"] = c.password_autosave;
    // An unset title is written as null instead of being left out. Both branches are made json
    // values because the conditional operator needs one common type.
    out["title"] = c.title ? nlohmann::json(*c.title) : nlohmann::json(nullptr);
    out["enable_wasm"] = c.enable_wasm;
    out["new_window"] = c.new_window;
    out["start_to_tray"] = c.start_to_tray;
    out["force_internal_navigation"] = c.force_internal_navigation;
    out["internal_url_regex"] = c.internal_url_regex;
    out["enable_find"] = c.enable_find;
    out["navigation_buttons"] = c.navigation_buttons;
    out["site_styles"] = c.site_styles;
    out["zoom"] = c.zoom;
    out["min_width"] = c.min_width;
    out["min_height"] = c.min_height;
    out["ignore_certificate_errors"] = c.ignore_certificate_errors;
    return out;
}

// Marks the places that need a configuration of their own: build_application takes one for the
// setup context, and setup_app another for the shared window state. Changing one does not affect
// the other. A pointer or shared handle added to KezoConfig would break this.
KezoConfig clone_kezo_config(const KezoConfig& config) {
    // Every field is a value type, so a copy is a deep copy.
    KezoConfig copy = config;
    return copy;
}

}  // namespace kezo
