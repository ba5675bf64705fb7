/*
 * Schedules one-shot tasks on GLib's default main context. Each task is moved to the heap and
 * handed to GLib with a destroy callback, so GLib decides when it is freed.
 */
#include "vessa/timers.h"

#include <exception>
#include <memory>

#include "vessa/log.h"

namespace vessa {

namespace {

using Task = std::function<void()>;

// GLib calls this: nothing may leave it by an exception.
gboolean run_once(gpointer data) noexcept {
    try {
        (*static_cast<Task*>(data))();
    } catch (const std::exception& error) {
        log_line("A scheduled task failed: %s", error.what());
    } catch (...) {
        log_line("A scheduled task failed");
    }
    // Removing the source makes the task run once and triggers destroy_task.
    return G_SOURCE_REMOVE;
}

void destroy_task(gpointer data) noexcept {
    delete static_cast<Task*>(data);
}

}  // namespace

guint run_after(std::chrono::milliseconds delay, std::function<void()> task) {
    auto* owned = new Task(std::move(task));
    return g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), &run_once,
                              owned, &destroy_task);
}

void run_on_main(std::function<void()> task) {
    auto* owned = new Task(std::move(task));
    // If the calling thread already owns the default context, the task runs before this call
    // returns.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &run_once, owned, &destroy_task);
}

}  // namespace vessa
