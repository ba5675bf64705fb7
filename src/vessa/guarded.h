#pragma once

#include <exception>
#include <utility>

#include "vessa/log.h"

namespace vessa {

// The one exception boundary where GLib calls into C++: every callback runs
// its body through one of these, so nothing thrown unwinds into C. A throw
// is logged with `what`.
template <typename Body>
void guarded(const char* what, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& error) {
        log_line("%s failed: %s", what, error.what());
    } catch (...) {
        log_line("%s failed", what);
    }
}

// The same for a callback that answers: `fallback` when the body threw.
template <typename Value, typename Body>
Value guarded(const char* what, Value fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& error) {
        log_line("%s failed: %s", what, error.what());
    } catch (...) {
        log_line("%s failed", what);
    }
    return fallback;
}

}  // namespace vessa
