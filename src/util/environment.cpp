/*
 * Looks up and changes environment variables in two stores, a map in memory and the real process
 * environment. The text lookup goes through the virtual raw lookup, so both stores get the same
 * UTF-8 check.
 */
#include "util/environment.h"

#include <cstdlib>

#include <glib.h>

namespace kezo {

std::optional<std::string> Environment::text(const std::string& name) const {
    std::optional<std::string> value = raw(name);
    if (!value || !g_utf8_validate(value->data(), static_cast<gssize>(value->size()), nullptr)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> MapEnvironment::raw(const std::string& name) const {
    auto found = values_.find(name);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void MapEnvironment::set(const std::string& name, const std::string& value) {
    values_[name] = value;
}

void MapEnvironment::remove(const std::string& name) {
    values_.erase(name);
}

std::optional<std::string> ProcessEnvironment::raw(const std::string& name) const {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    // Copied at once, since a later setenv or unsetenv may invalidate the pointer from getenv.
    return std::string(value);
}

void ProcessEnvironment::set(const std::string& name, const std::string& value) {
    // The final 1 lets setenv replace an existing value; with 0 the old one would stay.
    setenv(name.c_str(), value.c_str(), 1);
}

void ProcessEnvironment::remove(const std::string& name) {
    unsetenv(name.c_str());
}

}  // namespace kezo
