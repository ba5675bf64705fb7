/*
 * Answers page commands by finding the name in a fixed table and running the matching GTK call on
 * the window around the calling web view. The handler returns false, without answering, for names
 * it does not know, and true once it has taken a call, even when it rejects it. Label and value
 * are checked before the window is looked up. Commands answer before they return, except that
 * set_fullscreen may move the responder into a heap-allocated wait, which a signal or timer later
 * finishes.
 */
#include "vessa/window_plugin.h"

#include <map>
#include <string>

#include <gtk/gtk.h>

namespace vessa {

namespace {

std::string invalid_args(const std::string& key, const std::string& command,
                         const std::string& reason) {
    // For example, a bad value gives "invalid args `value` for command
    // `plugin:window|set_resizable`: expected a boolean".
    return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

bool is_fullscreen(GtkWindow* window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    // An unrealized window has no GDK window and counts as not fullscreen.
    return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

std::string theme_of(GtkWindow* window) {
    GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window));
    gboolean prefer_dark = FALSE;
    // g_object_get hands back a newly allocated string, which g_autofree releases on return.
    g_autofree gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    // Either the dark preference or the theme name is enough: "Adwaita-dark" reads as dark even
    // with the preference off.
    bool dark =
        prefer_dark ||
        (name != nullptr && (g_str_has_suffix(name, "-dark") || g_str_has_suffix(name, ":dark")));
    return dark ? "dark" : "light";
}

void start_dragging(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gint x = 0;
    gint y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The drag takes root-window coordinates, which is what the device position gives, and 1 is
    // the primary mouse button.
    gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
}

// A fullscreen change waiting for the window manager, reached by the state
// signal and by the time limit; whichever comes first answers and frees it.
struct FullscreenWait {
    // Held weakly because the window may be destroyed before the time limit fires.
    WeakRef<GtkWindow> window;
    bool wanted = false;
    Responder responder;
    // Zero means no handler is connected, and a zero timer likewise means there is no source to
    // remove.
    gulong handler = 0;
    guint timer = 0;
};

// Both callbacks hold this raw pointer, so the handler and the timer must be gone before the
// delete. If the window no longer exists, its handler went with it. Callers must not touch the
// wait afterwards.
void finish_fullscreen_wait(FullscreenWait* wait) {
    if (GObjectPtr<GtkWindow> window = wait->window.get(); window && wait->handler != 0) {
        g_signal_handler_disconnect(window.get(), wait->handler);
    }
    if (wait->timer != 0) {
        g_source_remove(wait->timer);
    }
    // The answer is null after a timeout as well, so it does not prove that the state changed.
    wait->responder.resolve(nullptr);
    delete wait;
}

gboolean on_fullscreen_state(GtkWidget*, GdkEventWindowState* event, gpointer data) noexcept {
    auto* wait = static_cast<FullscreenWait*>(data);
    bool now = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    // Other state changes, such as maximizing, arrive by the same signal. They leave the
    // fullscreen bit out of changed_mask, so the wait goes on.
    if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0 && now == wait->wanted) {
        finish_fullscreen_wait(wait);
    }
    // FALSE lets other handlers of the event run.
    return FALSE;
}

gboolean on_fullscreen_time_limit(gpointer data) noexcept {
    auto* wait = static_cast<FullscreenWait*>(data);
    // Clearing the id makes the shared cleanup skip g_source_remove; the return value below ends
    // this source instead.
    wait->timer = 0;
    finish_fullscreen_wait(wait);
    return G_SOURCE_REMOVE;
}

// The window manager acts some time after the request. The answer waits for
// the state change (at most a second), so a page that asks `is_fullscreen`
// right after its request sees the new state.
void set_fullscreen(GtkWindow* window, bool value, Responder& responder) {
    // Taken before the request, while the old state is still readable. Asking for false on a
    // window that is not fullscreen gives false here, so the answer comes at once instead of
    // waiting for an event that would not come.
    bool waits = gtk_widget_get_mapped(GTK_WIDGET(window)) && is_fullscreen(window) != value;
    if (value) {
        gtk_window_fullscreen(window);
    } else {
        gtk_window_unfullscreen(window);
    }
    // Catches a change already applied during the request, before any handler was connected to see
    // it.
    if (!waits || is_fullscreen(window) == value) {
        responder.resolve(nullptr);
        return;
    }
    // The wait now owns the responder, so the caller must not answer through it after this
    // returns.
    auto* wait = new FullscreenWait{WeakRef<GtkWindow>(window), value, std::move(responder)};
    wait->handler =
        g_signal_connect(window, "window-state-event", G_CALLBACK(&on_fullscreen_state), wait);
    wait->timer = g_timeout_add(1000, &on_fullscreen_time_limit, wait);
}

using WindowCommand = void (*)(GtkWindow*, bool value, Responder& responder);

const std::map<std::string, std::pair<bool, WindowCommand>>& commands() {
    // name -> (takes a boolean `value`, body)
    static const std::map<std::string, std::pair<bool, WindowCommand>> table = {
        {"close",
         {false,
          [](GtkWindow* window, bool, Responder& responder) {
              // Answered first, because closing can take down the page that is waiting for the
              // answer.
              responder.resolve(nullptr);
              // The close request, so the application's own close handling applies.
              gtk_window_close(window);
          }}},
        {"start_dragging",
         {false,
          [](GtkWindow* window, bool, Responder& responder) {
              start_dragging(window);
              responder.resolve(nullptr);
          }}},
        {"is_fullscreen",
         {false, [](GtkWindow* window, bool,
                    Responder& responder) { responder.resolve(is_fullscreen(window)); }}},
        {"set_fullscreen", {true, &set_fullscreen}},
        {"toggle_maximize",
         {false,
          [](GtkWindow* window, bool, Responder& responder) {
              if (gtk_window_is_maximized(window)) {
                  gtk_window_unmaximize(window);
              } else {
                  gtk_window_maximize(window);
              }
              // Unlike set_fullscreen, this does not wait for the window manager; a null answer
              // only means the request was made.
              responder.resolve(nullptr);
          }}},
        {"maximize",
         {false,
          [](GtkWindow* window, bool, Responder& responder) {
              gtk_window_maximize(window);
              responder.resolve(nullptr);
          }}},
        {"minimize",
         {false,
          [](GtkWindow* window, bool, Responder& responder) {
              gtk_window_iconify(window);
              responder.resolve(nullptr);
          }}},
        {"set_resizable",
         {true,
          [](GtkWindow* window, bool value, Responder& responder) {
              gtk_window_set_resizable(window, value);
              responder.resolve(nullptr);
          }}},
        {"theme",
         {false, [](GtkWindow* window, bool,
                    Responder& responder) { responder.resolve(theme_of(window)); }}},
    };
    return table;
}

}  // namespace

CommandHandler window_plugin() {
    return [](Invocation& call) {
        constexpr std::string_view prefix = "plugin:window|";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (call.command.rfind(prefix, 0) != 0) {
            return false;
        }
        // The prefix is 14 characters long, so "plugin:window|close" is looked up as "close".
        auto command = commands().find(call.command.substr(prefix.size()));
        if (command == commands().end()) {
            return false;
        }
        const nlohmann::json& args = call.args;
        // A null label counts as absent. The contains test must come first, because indexing a
        // const JSON object with a missing key is undefined.
        if (args.is_object() && args.contains("label") && !args["label"].is_null()) {
            if (!args["label"].is_string()) {
                call.responder.reject(invalid_args("label", call.command, "expected a string"));
                return true;
            }
            if (args["label"].get<std::string>() != call.window_label) {
                call.responder.reject(OTHER_WINDOW_TEXT);
                return true;
            }
        }
        bool value = false;
        // For commands that take no value, a value sent anyway is ignored and the body gets false.
        if (command->second.first) {
            if (!args.is_object() || !args.contains("value")) {
                call.responder.reject(
                    invalid_args("value", call.command,
                                 "command " + call.command + " missing required key value"));
                return true;
            }
            // Nothing is converted: 1 and "true" are both rejected.
            if (!args["value"].is_boolean()) {
                call.responder.reject(invalid_args("value", call.command, "expected a boolean"));
                return true;
            }
            value = args["value"].get<bool>();
        }
        GtkWidget* toplevel =
            call.web_view ? gtk_widget_get_toplevel(GTK_WIDGET(call.web_view.get())) : nullptr;
        // For a widget without a parent, GTK returns the top of its own tree, possibly the web
        // view itself, so the result must be checked to be a real window.
        if (toplevel == nullptr || !GTK_IS_WINDOW(toplevel) || !gtk_widget_is_toplevel(toplevel)) {
            call.responder.reject("window not found");
            return true;
        }
        command->second.second(GTK_WINDOW(toplevel), value, call.responder);
        // True means the call was taken; a fullscreen answer may still be pending.
        return true;
    };
}

}  // namespace vessa
