/*
 * Lends `body` to a new thread by address, without a copy; that holds because the caller blocks in
 * `pthread_join` until the thread is done.
 */
#include "context/context_thread.h"

#include <pthread.h>

namespace kezo {

namespace {

void* thread_main(void* argument) noexcept {
    const auto& body = *static_cast<const std::function<void()>*>(argument);
    // Linux allows 15 characters plus the terminator, and `gen-app-context` uses all 15; a longer
    // name would be refused and the thread left unnamed.
    pthread_setname_np(pthread_self(), context_thread_name);
    body();
    return nullptr;
}

}  // namespace

bool run_on_context_thread(const std::function<void()>& body) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_t thread;
    const bool created = pthread_attr_setstacksize(&attributes, context_thread_stack_size) == 0 &&
                         pthread_create(&thread, &attributes, &thread_main,
                                        const_cast<std::function<void()>*>(&body)) == 0;
    pthread_attr_destroy(&attributes);
    if (!created) {
        return false;
    }
    pthread_join(thread, nullptr);
    return true;
}

}  // namespace kezo
