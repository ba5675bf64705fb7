/*
 * Parses the two compiled-in configuration texts into one StartupConfig and gives access to those
 * texts. The first text that fails ends the parse, with a message naming which one it was.
 */
#include "startup/startup_config.h"

namespace kezo {

Result<StartupConfig> parse_startup_config(std::string_view kezo_text,
                                           std::string_view vessa_text) {
    Result<KezoConfig> kezo = read_kezo_config(kezo_text);
    if (!kezo) {
        return failure<StartupConfig>("Failed to parse kezo config: " + kezo.error());
    }
    Result<vessa::AppConfig> app = vessa::read_app_config(vessa_text);
    if (!app) {
        return failure<StartupConfig>("Failed to parse vessa config: " + app.error());
    }
    // Set after reading, so it replaces any prefix that the reader may have filled in.
    app->log_prefix = kLogPrefix;
    return StartupConfig{std::move(kezo).value(), std::move(app).value()};
}

}  // namespace kezo

namespace kezo::embedded {
// extern is needed: a const variable at namespace scope is otherwise local to this file and would
// not link to the embedded text.
extern const std::string_view kezo_json;
extern const std::string_view vessa_json;
extern const std::string_view user_script;
}  // namespace kezo::embedded

namespace kezo {

std::string_view compiled_kezo_json() {
    return embedded::kezo_json;
}
std::string_view compiled_vessa_json() {
    return embedded::vessa_json;
}
std::string_view compiled_user_script() {
    return embedded::user_script;
}

}  // namespace kezo
