#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <gio/gio.h>

namespace kezo {

// Runs `work` on a GTask worker thread and then `done` with its result on the
// main context of the calling thread. `on_failure` stands in for the result
// when `work` throws.
template <typename T>
void run_blocking(std::function<T()> work, std::function<void(T)> done, T on_failure) {
    struct Job {
        std::function<T()> work;
        std::function<void(T)> done;
        T fallback;
        std::optional<T> result;
    };
    auto* job = new Job{std::move(work), std::move(done), std::move(on_failure), std::nullopt};
    g_autoptr(GTask) task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) noexcept {
            auto* finished = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
            // Taken out so that what it holds is released here, on this thread,
            // whichever thread drops the task last.
            std::function<void(T)> done = std::move(finished->done);
            finished->done = nullptr;
            T value =
                finished->result ? std::move(*finished->result) : std::move(finished->fallback);
            try {
                done(std::move(value));
            } catch (...) {
                g_warning("a download step failed unexpectedly");
            }
        },
        nullptr);
    g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<Job*>(data); });
    g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer data, GCancellable*) noexcept {
        auto* pending = static_cast<Job*>(data);
        try {
            pending->result = pending->work();
        } catch (...) {
            pending->result.reset();
        }
        g_task_return_boolean(running, TRUE);
    });
}

}  // namespace kezo
