#pragma once

#include <cstddef>
#include <functional>

namespace kezo {

inline constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;
inline constexpr const char* context_thread_name = "gen-app-context";

// Runs `body` on a new thread named `context_thread_name` with a stack of
// `context_thread_stack_size` bytes and joins it before returning. False when
// the thread could not be created (`body` has not run then).
bool run_on_context_thread(const std::function<void()>& body);

}  // namespace kezo
