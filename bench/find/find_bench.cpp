// Runs find_bench.js in a page of the real web view with the find script
// injected as the program injects it, and prints the figures as one JSON
// line per run. Usage: find_bench [runs] [reps]   (defaults 3 and 15; run
// under scripts/headless)

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "../content_scheme.h"
#include "../page_bench.h"
#include "util/page_runtime.h"

namespace {

// Adds a script that runs at document start in the top frame, before the page's own scripts. The
// manager keeps its own reference, so this one is released.
void add_script(WebKitUserContentManager* manager, const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    int reps = argc > 2 ? std::atoi(argv[2]) : 15;
    std::optional<std::string_view> find = kezo::page_runtime::script_named("find");
    if (!find) {
        std::fprintf(stderr, "the find script is not compiled in\n");
        return 1;
    }
    // The call comes last because the value of the script's last expression becomes the answer.
    std::string code =
        bench::read_file(std::string(KEZO_SOURCE_DIR) + "/bench/find/find_bench.js") +
        "\nfindBench(" + std::to_string(reps) + ")";
    for (int i = 0; i < runs; i++) {
        // Each run has its own manager and view. Both scripts must be added before the load, as
        // they are injected when a document starts.
        WebKitUserContentManager* manager = webkit_user_content_manager_new();
        // Scripts run in the order added, so the settings exist by the time the find script
        // starts.
        add_script(manager, "window.kezoConfig = {\"enable_find\": true};");
        add_script(manager, std::string(*find));
        auto* view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
        g_object_unref(manager);
        GtkWidget* window = gtk_offscreen_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 1200, 780);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show_all(window);
        bool loaded = false;
        g_signal_connect(view, "load-changed", G_CALLBACK(&bench::page_loaded), &loaded);
        // The page is this inline string; the address only serves as its base URL and is not
        // fetched.
        webkit_web_view_load_html(view, "<!doctype html><title>find</title><body></body>",
                                  "https://bench.invalid/");
        if (!bench::spin_until(loaded, 30)) {
            std::fprintf(stderr, "the page did not load\n");
            return 1;
        }
        // WebKit holds the address of run until page_answered is called, so it must stay in scope
        // through the wait.
        bench::PageRun run;
        webkit_web_view_evaluate_javascript(view, code.c_str(), -1, nullptr, nullptr, nullptr,
                                            &bench::page_answered, &run);
        if (!bench::spin_until(run.done, 300)) {
            std::fprintf(stderr, "the benchmark did not finish\n");
            return 1;
        }
        std::printf("webview %s\n", run.text.c_str());
        std::fflush(stdout);
        // The window owns the view, so this ends the page before the next run opens its own.
        gtk_widget_destroy(window);
    }
    return 0;
}
