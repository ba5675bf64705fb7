#include "app/invoke/invoke_handler.h"

#include <array>
#include <cstdio>
#include <memory>

#include <glib.h>

#include "app/invoke/command_args.h"
#include "app/invoke/small_commands.h"
#include "app/window/life_cycle.h"

namespace kezo {

std::atomic<std::int64_t> badge_count{0};

namespace {

using vessa::Invocation;

void answer(Invocation& call, const Status& status) {
    if (status) {
        call.responder.resolve(nullptr);
    } else {
        call.responder.reject(status.error());
    }
}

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
    answer(call, validate_notification_id(id.value()));
}

void set_dock_badge(Invocation& call, CommandHost& host) {
    Result<std::optional<std::int64_t>> count =
        CommandArgs(call.command, call.args).optional_integer("count");
    if (!count) {
        call.responder.reject(count.error());
        return;
    }
    std::optional<std::int64_t> shown = shown_badge_count(count.value());
    badge_count = shown.value_or(0);
    answer(call, apply_badge_count(host, shown));
}

void set_dock_badge_label(Invocation& call, CommandHost& host) {
    Result<std::optional<std::string>> label =
        CommandArgs(call.command, call.args).optional_string("label");
    if (!label) {
        call.responder.reject(label.error());
        return;
    }
    badge_count = 0;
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
    host.save_window_state(quit_save_flags(host.start_fullscreen()));
    host.exit(0);
    call.responder.resolve(nullptr);
}

struct ThemeTask {
    Invocation call;
    CommandHost* host;
};

gboolean run_theme_task(gpointer data) noexcept {
    auto* task = static_cast<ThemeTask*>(data);
    Result<std::string> mode = CommandArgs(task->call.command, task->call.args).string("mode");
    if (!mode) {
        task->call.responder.reject(mode.error());
        return G_SOURCE_REMOVE;
    }
    task->host->set_theme_of_all_windows(is_dark_mode(mode.value()));
    task->call.responder.resolve(nullptr);
    return G_SOURCE_REMOVE;
}

void free_theme_task(gpointer data) noexcept {
    delete static_cast<ThemeTask*>(data);
}

// The theme command continues as a task of its own and answers from there.
void start_theme_task(Invocation& call, CommandHost& host) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &run_theme_task, new ThemeTask{std::move(call), &host},
                          &free_theme_task);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

void increment_dock_badge(Invocation& call, CommandHost& host) {
    std::int64_t next = next_badge_count(badge_count.load());
    badge_count = next;
    answer(call, apply_badge_count(host, next));
}

void clear_dock_badge(Invocation& call, CommandHost& host) {
    badge_count = 0;
    answer(call, apply_badge_count(host, std::nullopt));
}

using CommandRunner = void (*)(Invocation&, CommandHost&);

struct PageCommand {
    std::string_view name;
    CommandRunner run;
};

// Every page command by its name, in the order of PAGE_COMMANDS.
constexpr std::array<PageCommand, PAGE_COMMANDS.size()> page_commands = {{
    {"download_file",
     [](Invocation& call, CommandHost& host) { host.start_download(std::move(call)); }},
    {"send_notification", &send_notification},
    {"close_notification", [](Invocation& call, CommandHost&) { close_notification(call); }},
    {"increment_dock_badge", &increment_dock_badge},
    {"set_dock_badge", &set_dock_badge},
    {"set_dock_badge_label", &set_dock_badge_label},
    {"clear_dock_badge", &clear_dock_badge},
    {"update_theme_mode", &start_theme_task},
    {"set_zoom", &set_zoom},
    {"webview_navigate", &webview_navigate},
    {"set_title_bar_color", [](Invocation& call, CommandHost&) { set_title_bar_color(call); }},
    {"quit_app", &quit_app},
    {"reveal_download",
     [](Invocation& call, CommandHost& host) { host.reveal_download(std::move(call)); }},
}};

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

bool invoke_handler(vessa::Invocation& call, CommandHost& host) {
    for (const PageCommand& command : page_commands) {
        if (command.name == call.command) {
            command.run(call, host);
            return true;
        }
    }
    return false;
}

}  // namespace kezo
