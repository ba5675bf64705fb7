/*
 * Drives WebKit's asynchronous calls as if they were blocking. run_in_game_page starts a step,
 * spin_until turns the main loop, and a callback sets the bool being waited for: page_loaded for
 * the load, then page_answered for the script. The script is started only after the load has
 * finished. Both callbacks write through plain pointers to locals of the waiting function, so
 * those must stay in scope while a step is pending.
 */
#pragma once

// Evaluates a benchmark script in the game page inside the real web view,
// once per run in a fresh 1200 by 780 view, and prints each answer as
// "webview " + the answer. The page comes from the build's content folder.

#include <cstdio>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "content_scheme.h"

namespace bench {

struct PageRun {
    bool done = false;
    std::string text;
};

inline void page_loaded(WebKitWebView*, WebKitLoadEvent event, gpointer done) {
    if (event == WEBKIT_LOAD_FINISHED) {
        *static_cast<bool*>(done) = true;
    }
}

// Stores the value's string form, or "error: " and the message, and sets done either way, so a
// script that throws does not use up the time limit.
inline void page_answered(GObject* source, GAsyncResult* result, gpointer data) {
    auto* run = static_cast<PageRun*>(data);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value == nullptr) {
        run->text = std::string("error: ") + error->message;
        g_error_free(error);
    } else {
        gchar* text = jsc_value_to_string(value);
        run->text = text ? text : "";
        g_free(text);
        g_object_unref(value);
    }
    run->done = true;
}

// Returns true once done is set and false on a timeout. It takes a reference because the flag
// changes in callbacks run by the loop below.
inline bool spin_until(const bool& done, int seconds) {
    gint64 deadline = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
    while (!done && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    return done;
}

// script: a file under the source tree; call: the expression that runs it.
inline int run_in_game_page(const std::string& script, const std::string& call, int runs) {
    std::string page = std::string(KEZO_BINARY_DIR) + "/content/game.html";
    if (!g_file_test(page.c_str(), G_FILE_TEST_IS_REGULAR)) {
        std::fprintf(stderr, "%s is missing: build the game_html target first\n", page.c_str());
        return 1;
    }
    // The call follows the script's code, as evaluation yields the value of the last expression.
    std::string code = read_file(std::string(KEZO_SOURCE_DIR) + "/" + script) + "\n" + call;
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(context, "vessa", &serve_content, nullptr, nullptr);
    for (int i = 0; i < runs; i++) {
        auto* view =
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
        GtkWidget* window = gtk_offscreen_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 1200, 780);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show_all(window);
        bool loaded = false;
        g_signal_connect(view, "load-changed", G_CALLBACK(&page_loaded), &loaded);
        webkit_web_view_load_uri(view, "vessa://localhost/game.html");
        if (!spin_until(loaded, 30)) {
            std::fprintf(stderr, "game.html did not load\n");
            return 1;
        }
        PageRun run;
        webkit_web_view_evaluate_javascript(view, code.c_str(), -1, nullptr, nullptr, nullptr,
                                            &page_answered, &run);
        if (!spin_until(run.done, 300)) {
            std::fprintf(stderr, "the benchmark did not finish\n");
            return 1;
        }
        std::printf("webview %s\n", run.text.c_str());
        std::fflush(stdout);
        // Takes the view down with the window, so pages of earlier runs do not keep working during
        // the next.
        gtk_widget_destroy(window);
    }
    g_object_unref(context);
    return 0;
}

}  // namespace bench
