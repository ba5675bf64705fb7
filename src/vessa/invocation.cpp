/*
 * Carries one answer per call to its send function, on the thread that runs the default main
 * context. Responder keeps that function in a state which the first answer takes away, so later
 * answers find nothing to send. Off that thread the answer waits in a PendingAnswer on the main
 * loop; a Responder destroyed or overwritten while unanswered rejects its call.
 */
#include "vessa/invocation.h"

#include <glib.h>
#include "vessa/log.h"

namespace vessa {

struct Responder::State {
    std::string command;
    Send send;
};

namespace {

struct PendingAnswer {
    Responder::Send send;
    bool ok;
    nlohmann::json payload;
};

gboolean deliver(gpointer data) noexcept {
    auto* pending = static_cast<PendingAnswer*>(data);
    try {
        pending->send(pending->ok, std::move(pending->payload));
    } catch (...) {
        log_line("Failed to deliver a command answer");
    }
    return G_SOURCE_REMOVE;
}

// GLib runs this when the source is destroyed, dispatched or not, so an answer the loop never
// reaches is freed too.
void free_pending(gpointer data) noexcept {
    delete static_cast<PendingAnswer*>(data);
}

}  // namespace

Responder::Responder(std::string command, Send send)
    : state_(std::make_unique<State>(State{std::move(command), std::move(send)})) {}

Responder::Responder() = default;
Responder::Responder(Responder&&) noexcept = default;

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        if (state_) {
            answer(false, "Command " + state_->command + " was dropped without an answer");
        }
        state_ = std::move(other.state_);
    }
    return *this;
}

Responder::~Responder() {
    if (state_) {
        answer(false, "Command " + state_->command + " was dropped without an answer");
    }
}

void Responder::resolve(nlohmann::json value) {
    answer(true, std::move(value));
}

void Responder::reject(nlohmann::json error) {
    answer(false, std::move(error));
}

void Responder::answer(bool ok, nlohmann::json payload) {
    if (!state_) {
        return;
    }
    // Emptied before sending, so a resolve or reject made from inside `send` finds no state and
    // returns.
    std::unique_ptr<State> state = std::move(state_);
    if (!state->send) {
        return;
    }
    GMainContext* main = g_main_context_default();
    if (g_main_context_is_owner(main)) {
        state->send(ok, std::move(payload));
        return;
    }
    // Always through the loop: a worker thread must never touch the reply.
    g_autoptr(GSource) source = g_idle_source_new();
    // An idle source starts at a lower priority and would wait behind pending default-priority
    // work.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &deliver,
                          new PendingAnswer{std::move(state->send), ok, std::move(payload)},
                          &free_pending);
    g_source_attach(source, main);
}

}  // namespace vessa
