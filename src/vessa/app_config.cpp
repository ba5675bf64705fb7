/*
 * Reads the shell's configuration from JSON text into an AppConfig. The text must be an object
 * with string values for three required keys, and the first failure ends the read with an error. A
 * missing or wrongly typed optional key leaves its field at the default, and unknown keys are
 * ignored.
 */
#include "vessa/app_config.h"

#include <nlohmann/json.hpp>

namespace vessa {

namespace {

using nlohmann::json;

Result<std::string> required_string(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return failure<std::string>(std::string("missing or invalid `") + key + "`");
    }
    return found->get<std::string>();
}

std::string optional_string(const json& object, const char* key) {
    auto found = object.find(key);
    return (found != object.end() && found->is_string()) ? found->get<std::string>()
                                                         : std::string();
}

// Returns a reference into `object`, which must outlive it, or to a static empty object. Callers
// can therefore chain lookups untested: without "app", its "security" block is empty too.
const json& block(const json& object, const char* key) {
    static const json empty = json::object();
    auto found = object.find(key);
    return (found != object.end() && found->is_object()) ? *found : empty;
}

}  // namespace

Result<AppConfig> read_app_config(std::string_view text) {
    // With exceptions switched off, bad text gives a discarded value instead of a throw.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        return failure<AppConfig>("the text is not valid JSON");
    }
    if (!root.is_object()) {
        return failure<AppConfig>("the configuration must be a JSON object");
    }
    AppConfig config;
    // An empty string passes; only a missing key or another type is an error.
    for (auto [key, out] :
         {std::pair{"productName", &config.product_name},
          std::pair{"identifier", &config.identifier}, std::pair{"version", &config.version}}) {
        Result<std::string> value = required_string(root, key);
        if (!value) {
            return failure<AppConfig>(value.error());
        }
        *out = std::move(value).value();
    }
    config.main_binary_name = optional_string(root, "mainBinaryName");
    config.frontend_dist = optional_string(block(root, "build"), "frontendDist");

    const json& app = block(root, "app");
    auto global = app.find("globalPageApi");
    // Only the JSON value true switches this on; the string "true" or the number 1 does not.
    config.global_page_api = global != app.end() && global->is_boolean() && global->get<bool>();
    const json& security = block(app, "security");
    auto csp = security.find("csp");
    if (csp != security.end() && csp->is_string()) {
        config.content_security_policy = csp->get<std::string>();
    }
    for (const auto& [name, value] : block(security, "headers").items()) {
        if (value.is_string()) {
            config.headers[name] = value.get<std::string>();
        }
    }
    auto icons = block(root, "bundle").find("icon");
    // Both calls give the same object, so the two iterators may be compared.
    if (icons != block(root, "bundle").end() && icons->is_array()) {
        for (const json& icon : *icons) {
            if (icon.is_string()) {
                config.bundle_icons.push_back(icon.get<std::string>());
            }
        }
    }
    return config;
}

}  // namespace vessa
