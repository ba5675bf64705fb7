/*
 * Routes a page call to the command with its name and sends the answer through the call's
 * responder. invoke_handler searches a fixed table; a command reads its arguments with
 * CommandArgs, applies the rules from small_commands and asks the CommandHost for the effect. The
 * badge commands share the host's BadgeCount and end in set_main_window_badge. Downloads, reveals
 * and the theme command take the call over by moving it, so the dispatcher must not use it after
 * running a command.
 */
#include "app/invoke/invoke_handler.h"

#include <array>
#include <cstdio>
#include <memory>

#include <glib.h>

#include "app/invoke/command_args.h"
#include "app/invoke/small_commands.h"
#include "app/window/life_cycle.h"
#include "vessa/guarded.h"

namespace kezo {

namespace {

using vessa::Invocation;

// For commands with no result of their own: success resolves with null, failure rejects with the
// status text.
void answer(Invocation& call, const Status& status) {
    if (status) {
        call.responder.resolve(nullptr);
    } else {
        call.responder.reject(status.error());
    }
}

// Works on the main window whichever window made the call. The label is reduced to a number, so
// "12" shows 12 while "new" removes the badge and still succeeds.
Status set_main_window_badge(CommandHost& host, const std::optional<std::string>& label) {
    if (!host.has_window(kMainWindowLabel)) {
        return failure("Main window not found");
    }
    Status status = host.set_badge_count(kMainWindowLabel, badge_number(label));
    if (!status) {
        return failure("Failed to set badge count: " + status.error());
    }
    return success();
}

Status apply_badge_count(CommandHost& host, std::optional<std::int64_t> count) {
    std::optional<std::int64_t> shown = shown_badge_count(count);
    // The count travels as decimal text so that counts and labels share one path: 5 becomes "5"
    // and is parsed back to 5. No count removes the badge.
    return set_main_window_badge(
        host, shown ? std::optional<std::string>(std::to_string(*shown)) : std::nullopt);
}

void send_notification(Invocation& call, CommandHost& host) {
    Result<NotificationParams> params = deserialize_notification_params(call.args);
    if (!params) {
        call.responder.reject(params.error());
        return;
    }
    if (Status valid = validate_notification_id(params->id); !valid) {
        call.responder.reject(valid.error());
        return;
    }
    // std::function needs a copyable callback, so the responder is shared between its copies. It
    // has left the call from here on, which is why the rejections above come first.
    auto responder = std::make_shared<vessa::Responder>(std::move(call.responder));
    host.show_notification(params.value(), [responder](Status shown) {
        if (!shown) {
            responder->reject("Failed to show notification: " + shown.error());
            return;
        }
        responder->resolve(serialize_notification_outcome(NotificationOutcome{}));
    });
}

void close_notification(Invocation& call) {
    Result<std::string> id = CommandArgs(call.command, call.args).string("id");
    if (!id) {
        call.responder.reject(id.error());
        return;
    }
    // The id must pass the same check as in send_notification; the outcome of that check is the
    // answer.
    answer(call, validate_notification_id(id.value()));
}

void set_dock_badge(Invocation& call, CommandHost& host) {
    Result<std::optional<std::int64_t>> count =
        CommandArgs(call.command, call.args).optional_integer("count");
    if (!count) {
        call.responder.reject(count.error());
        return;
    }
    // A count outside 1..99999 is no error: 120000 or -3 stores 0 and removes the badge.
    std::optional<std::int64_t> shown = shown_badge_count(count.value());
    host.badge_count().value = shown.value_or(0);
    answer(call, apply_badge_count(host, shown));
}

void set_dock_badge_label(Invocation& call, CommandHost& host) {
    Result<std::optional<std::string>> label =
        CommandArgs(call.command, call.args).optional_string("label");
    if (!label) {
        call.responder.reject(label.error());
        return;
    }
    // The stored count is reset before the label is checked, so even a refused label makes the
    // next increment start again at 1.
    host.badge_count().value = 0;
    Result<std::optional<std::string>> trimmed = badge_label(label.value());
    if (!trimmed) {
        call.responder.reject(trimmed.error());
        return;
    }
    answer(call, set_main_window_badge(host, trimmed.value()));
}

void set_zoom(Invocation& call, CommandHost& host) {
    Result<double> percent = CommandArgs(call.command, call.args).number("percent");
    if (!percent) {
        call.responder.reject(percent.error());
        return;
    }
    // Zoom applies to the window that made the call, not to the main window.
    Status zoomed = host.set_zoom(call.window_label, zoom_factor(percent.value()));
    if (!zoomed) {
        call.responder.reject("Failed to set zoom: " + zoomed.error());
        return;
    }
    call.responder.resolve(nullptr);
}

void webview_navigate(Invocation& call, CommandHost& host) {
    Result<std::string> action_text = CommandArgs(call.command, call.args).string("action");
    if (!action_text) {
        call.responder.reject(action_text.error());
        return;
    }
    Result<NavigateAction> action = navigate_action(action_text.value());
    if (!action) {
        call.responder.reject(action.error());
        return;
    }
    // An unknown action has been rejected by now. A failed reload is only logged, and the page
    // still gets a null answer.
    if (action.value() == NavigateAction::Reload) {
        Status reloaded = host.reload(call.window_label);
        if (!reloaded) {
            std::fprintf(stderr, "[Kezo] Failed to reload webview: %s\n", reloaded.error().c_str());
        }
    } else {
        host.step_history(call.window_label, action.value() == NavigateAction::Back);
    }
    call.responder.resolve(nullptr);
}

void set_title_bar_color(Invocation& call) {
    CommandArgs args(call.command, call.args);
    // Checking stops at the first bad channel, so with both red and blue wrong the page hears
    // about red only.
    for (const char* channel : {"red", "green", "blue"}) {
        Result<std::uint8_t> value = args.byte(channel);
        if (!value) {
            call.responder.reject(value.error());
            return;
        }
    }
    // Nothing to colour on this platform; the channels are still checked.
    call.responder.resolve(nullptr);
}

void quit_app(Invocation& call, CommandHost& host) {
    // The state is saved before the exit is requested, while the windows can still be expected to
    // exist.
    host.save_window_state(quit_save_flags(host.start_fullscreen()));
    host.exit(0);
    call.responder.resolve(nullptr);
}

// The task outlives the dispatcher's call: it holds the host weakly, and a
// host gone by then (its application ended) leaves the call to its
// responder, which answers it as dropped.
struct ThemeTask {
    Invocation call;
    std::weak_ptr<CommandHost> host;
};

void run_theme(ThemeTask& task) {
    // The locked pointer keeps the host alive until this function returns.
    std::shared_ptr<CommandHost> host = task.host.lock();
    if (!host) {
        return;
    }
    Result<std::string> mode = CommandArgs(task.call.command, task.call.args).string("mode");
    if (!mode) {
        task.call.responder.reject(mode.error());
        return;
    }
    // Any mode other than "dark" selects the light theme; it is not rejected.
    host->set_theme_of_all_windows(is_dark_mode(mode.value()));
    task.call.responder.resolve(nullptr);
}

// GLib calls this from C code, so no exception may leave it. Returning G_SOURCE_REMOVE makes it
// run once; GLib then drops the source and frees the task through free_theme_task.
gboolean run_theme_task(gpointer data) noexcept {
    vessa::guarded("The theme command", [data] { run_theme(*static_cast<ThemeTask*>(data)); });
    return G_SOURCE_REMOVE;
}

void free_theme_task(gpointer data) noexcept {
    delete static_cast<ThemeTask*>(data);
}

// The theme command continues as a task of its own and answers from there.
void start_theme_task(Invocation& call, const std::shared_ptr<CommandHost>& host) {
    // This reference is released at the end of the function; attaching gives the main context a
    // reference of its own.
    g_autoptr(GSource) source = g_idle_source_new();
    // Idle sources start at a lower priority, which would let a busy main loop delay the theme
    // change.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // The source owns the task from here and frees it even if it is destroyed before running.
    g_source_set_callback(source, &run_theme_task, new ThemeTask{std::move(call), host},
                          &free_theme_task);
    g_source_attach(source, g_main_context_default());
}

void increment_dock_badge(Invocation& call, CommandHost& host) {
    std::atomic<std::int64_t>& count = host.badge_count().value;
    std::int64_t next = next_badge_count(count.load());
    // Stored before the window is asked, so an increment counts even when the badge can't be
    // shown: after 4, a failed call still leaves 5.
    count = next;
    answer(call, apply_badge_count(host, next));
}

void clear_dock_badge(Invocation& call, CommandHost& host) {
    host.badge_count().value = 0;
    answer(call, apply_badge_count(host, std::nullopt));
}

using CommandRunner = void (*)(Invocation&, const std::shared_ptr<CommandHost>&);

// Most commands need the host only while they run.
template <void (*Body)(Invocation&, CommandHost&)>
void inline_command(Invocation& call, const std::shared_ptr<CommandHost>& host) {
    Body(call, *host);
}

struct PageCommand {
    std::string_view name;
    CommandRunner run;
};

// Every page command by its name, in the order of PAGE_COMMANDS.
constexpr std::array<PageCommand, PAGE_COMMANDS.size()> page_commands = {{
    {"download_file",
     [](Invocation& call, const std::shared_ptr<CommandHost>& host) {
         host->start_download(std::move(call));
     }},
    {"send_notification", &inline_command<&send_notification>},
    {"close_notification",
     [](Invocation& call, const std::shared_ptr<CommandHost>&) { close_notification(call); }},
    {"increment_dock_badge", &inline_command<&increment_dock_badge>},
    {"set_dock_badge", &inline_command<&set_dock_badge>},
    {"set_dock_badge_label", &inline_command<&set_dock_badge_label>},
    {"clear_dock_badge", &inline_command<&clear_dock_badge>},
    {"update_theme_mode", &start_theme_task},
    {"set_zoom", &inline_command<&set_zoom>},
    {"webview_navigate", &inline_command<&webview_navigate>},
    {"set_title_bar_color",
     [](Invocation& call, const std::shared_ptr<CommandHost>&) { set_title_bar_color(call); }},
    {"quit_app", &inline_command<&quit_app>},
    {"reveal_download",
     [](Invocation& call, const std::shared_ptr<CommandHost>& host) {
         host->reveal_download(std::move(call));
     }},
}};

// Compares the table with PAGE_COMMANDS while compiling. A row that is missing leaves an empty
// name at the end, so it fails the build just as a misplaced or renamed one does.
constexpr bool lists_every_page_command() {
    for (std::size_t i = 0; i < PAGE_COMMANDS.size(); ++i) {
        if (page_commands[i].name != PAGE_COMMANDS[i]) {
            return false;
        }
    }
    return true;
}
static_assert(lists_every_page_command());

}  // namespace

bool invoke_handler(vessa::Invocation& call, const std::shared_ptr<CommandHost>& host) {
    for (const PageCommand& command : page_commands) {
        if (command.name == call.command) {
            command.run(call, host);
            return true;
        }
    }
    // No command ran, so the call still has its responder and the caller can pass it on.
    return false;
}

}  // namespace kezo
