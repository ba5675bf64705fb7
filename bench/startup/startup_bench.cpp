// Usage: startup_bench [runs]   (under scripts/headless)
// Each run starts a fresh process with fresh user folders and measures, from
// the spawn to the first finished load of vessa://localhost/index.html:
//   kezo: the program's start-up (workarounds, configuration, context,
//         plug-ins, setup hook, window builder with the page runtime);
//   bare: one GTK window with one web view on the same page protocol.
// Prints the medians and their ratio (kezo / bare).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <glib.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "context/built_in.h"
#include "context/generate_context.h"
#include "startup/env_workarounds.h"
#include "startup/run.h"
#include "startup/startup_config.h"
#include "util/environment.h"
#include "vessa/page_protocol.h"

namespace {

// The child's half of the exchange with time_one. Standard output is a pipe here and so fully
// buffered, and _exit flushes nothing, hence the explicit flush. _exit also keeps the shutdown of
// GTK and the web view out of the run.
void report_loaded() {
    std::printf("loaded\n");
    std::fflush(stdout);
    _exit(0);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    // The signal also fires for earlier stages of a load, and only the finished one ends the
    // measurement.
    if (event == WEBKIT_LOAD_FINISHED) {
        report_loaded();
    }
}

[[noreturn]] void run_kezo() {
    kezo::ProcessEnvironment environment;
    kezo::apply_environment_workarounds(environment,
                                        {webkit_get_major_version(), webkit_get_minor_version()});
    auto config =
        kezo::parse_startup_config(kezo::compiled_kezo_json(), kezo::compiled_vessa_json());
    vessa::Context context = kezo::generate_context_on_thread(kezo::context::built_in_assets());
    kezo::RunHooks hooks;
    // The window is built inside run_application, so the hook is where the load handler can be
    // attached to its web view.
    hooks.on_ready = [](vessa::App& app) {
        if (auto window = app.window("kezo")) {
            g_signal_connect(window->webview().get(), "load-changed", G_CALLBACK(&on_load_changed),
                             nullptr);
        }
    };
    kezo::run_application(std::move(config).value(), std::move(context), std::move(hooks));
}

// The baseline for the ratio. It applies the same environment workarounds and serves the same
// built-in assets, so these costs count on both sides.
[[noreturn]] void run_bare() {
    kezo::ProcessEnvironment environment;
    kezo::apply_environment_workarounds(environment,
                                        {webkit_get_major_version(), webkit_get_minor_version()});
    gtk_init(nullptr, nullptr);
    vessa::Context context = kezo::generate_context(kezo::context::built_in_assets());
    // time_one points XDG_CONFIG_HOME at a new temporary folder, so the web view's data and cache
    // start empty in each run.
    std::string dir = std::string(g_get_user_config_dir()) + "/bare";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", dir.c_str(), "base-cache-directory", dir.c_str(), nullptr);
    WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(manager);
    // The scheme has to be known to this web context before the view loads an address that uses
    // it.
    vessa::register_page_protocol(web_context, context.assets);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 728);
    GtkWidget* view = webkit_web_view_new_with_context(web_context);
    gtk_container_add(GTK_CONTAINER(window), view);
    // Connected before the load is requested, so its end cannot be missed.
    g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "vessa://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    // A successful run leaves through report_loaded. Getting here means the main loop ended
    // without a finished load.
    std::exit(1);
}

// Milliseconds from spawning `mode` to its "loaded" line; negative on failure.
double time_one(const std::string& self, const char* mode) {
    gchar* base = g_dir_make_tmp("kezo-bench-XXXXXX", nullptr);
    gchar** env = g_get_environ();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        gchar* dir = g_build_filename(base, name, nullptr);
        g_mkdir_with_parents(dir, 0700);
        // g_environ_setenv takes over the list and may return another one, so the result must be
        // kept. Only this copy changes, not the environment of the parent.
        env = g_environ_setenv(env, name, dir, TRUE);
        g_free(dir);
    }
    gchar* argv[] = {const_cast<gchar*>(self.c_str()), const_cast<gchar*>(mode), nullptr};
    GPid pid = 0;
    gint out = -1;
    // Taken just before the spawn, so process creation and library loading count as start-up.
    auto start = std::chrono::steady_clock::now();
    // DO_NOT_REAP_CHILD leaves the child for the waitpid below. Only its standard output is piped.
    bool spawned = g_spawn_async_with_pipes(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                            nullptr, &pid, nullptr, &out, nullptr, nullptr);
    g_strfreev(env);
    double ms = -1;
    if (spawned) {
        char buffer[64];
        // Blocks until the child's first output or the end of the pipe. A child that exits without
        // printing gives 0 here, and the result stays -1.
        ssize_t got = read(out, buffer, sizeof buffer);
        auto end = std::chrono::steady_clock::now();
        if (got > 0 && std::strncmp(buffer, "loaded", 6) == 0) {
            ms = std::chrono::duration<double, std::milli>(end - start).count();
        }
        close(out);
        // The child may already have exited, but until waitpid collects it its process number
        // cannot pass to another program. Waiting also keeps it from overlapping the next run.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    // Deleted only after the child has ended, so it no longer writes there.
    gchar* remove[] = {const_cast<gchar*>("rm"), const_cast<gchar*>("-rf"), base, nullptr};
    g_spawn_sync(nullptr, remove, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr);
    g_free(base);
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // With an even count this is the upper middle value: of 4 values, index 2. No values give -1,
    // the same sign of failure as in time_one.
    return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The program spawns itself with one of these two flags. Without them it is the parent that
    // measures.
    if (argc > 1 && std::strcmp(argv[1], "--kezo") == 0) {
        run_kezo();
    }
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) {
        run_bare();
    }
    // Text that is not a number reads as 0 and is raised to 1 run.
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // The link names the running executable itself, whatever the working directory or the way it
    // was called.
    gchar* self_text = g_file_read_link("/proc/self/exe", nullptr);
    std::string self(self_text);
    g_free(self_text);
    std::vector<double> kezo_times;
    std::vector<double> bare_times;
    time_one(self, "--bare");  // warm the file cache
    for (int i = 0; i < runs; ++i) {
        // The two modes take turns, so a slow change in the machine's load falls on both alike.
        double bare = time_one(self, "--bare");
        double kezo = time_one(self, "--kezo");
        // Failed runs are printed as -1 but kept out of the medians.
        if (bare > 0)
            bare_times.push_back(bare);
        if (kezo > 0)
            kezo_times.push_back(kezo);
        std::printf("run %d: kezo %.0f ms, bare %.0f ms\n", i + 1, kezo, bare);
    }
    double kezo = median(kezo_times);
    double bare = median(bare_times);
    // Medians of 440 and 400 ms print a ratio of 1.10. Without a successful bare run the ratio
    // prints as 0.
    std::printf("median: kezo %.0f ms, bare %.0f ms, ratio %.2f (target at most 1.10)\n", kezo,
                bare, bare > 0 ? kezo / bare : 0.0);
    return 0;
}
