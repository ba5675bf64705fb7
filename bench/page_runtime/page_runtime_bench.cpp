// Usage: page_runtime_bench [runs]   (under scripts/headless)
// Loads one small page again and again in two web views, alternating:
//   runtime: the page runtime's rows as the window builder injects them;
//   bare:    no scripts at all.
// Each load is timed from the request to the finished load. Prints both
// medians, their difference in milliseconds and their ratio; then the median
// time the runtime's own script work takes inside the page (its rows at
// document start and its DOMContentLoaded work), taken by marks put around it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/window/window_builder.h"
#include "context/built_in.h"
#include "startup/startup_config.h"
#include "util/page_runtime.h"

namespace {

constexpr char PAGE[] =
    "<!doctype html><html><head><title>page</title></head><body>"
    "<h1>A page</h1><p>Some text with <a href='https://example.org/'>a link</a>,"
    " <a href='/next.html' target='_blank'>another</a> and an image:</p>"
    "<img src='data:image/gif;base64,R0lGODlhAQABAAAAACw=' alt=''>"
    "<input value='field'></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* body = g_memory_input_stream_new_from_data(PAGE, sizeof PAGE - 1, nullptr);
    webkit_uri_scheme_request_finish(request, body, sizeof PAGE - 1, "text/html");
    g_object_unref(body);
}

// Marks around the runtime's rows: the first runs before them, the last after
// them; DOMContentLoaded listeners on the document run in the order added.
constexpr char MARK_BEFORE[] =
    "window.__bench = {start: performance.now()};"
    "document.addEventListener('DOMContentLoaded', () => {"
    "  window.__bench.loadedStart = performance.now(); });";
constexpr char MARK_AFTER[] =
    "window.__bench.end = performance.now();"
    "document.addEventListener('DOMContentLoaded', () => {"
    "  window.__bench.loadedEnd = performance.now(); });";
constexpr char MARK_READ[] =
    "(__bench.end - __bench.start) + (__bench.loadedEnd - __bench.loadedStart)";

void add_script(WebKitUserContentManager* manager, const char* source,
                WebKitUserContentInjectedFrames frames) {
    WebKitUserScript* script = webkit_user_script_new(
        source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer done) {
    if (event == WEBKIT_LOAD_FINISHED) {
        *static_cast<bool*>(done) = true;
    }
}

WebKitWebView* make_view(WebKitWebContext* context, bool with_runtime) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    if (with_runtime) {
        add_script(manager, MARK_BEFORE, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
        auto config =
            kezo::parse_startup_config(kezo::compiled_kezo_json(), kezo::compiled_vessa_json());
        if (!config) {
            std::fprintf(stderr, "%s\n", config.error().c_str());
            std::exit(1);
        }
        for (const kezo::InjectionRow& row :
             kezo::initialization_scripts(config->kezo, &kezo::page_runtime::script_named)) {
            add_script(manager, row.source.c_str(),
                       row.frames == vessa::ScriptFrames::All
                           ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                           : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
        }
        add_script(manager, MARK_AFTER, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    }
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", manager, nullptr));
    g_object_unref(manager);
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 780);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    return view;
}

// Milliseconds from the request to the finished load; negative on a timeout.
double timed_load(WebKitWebView* view) {
    bool done = false;
    gulong id = g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), &done);
    gint64 start = g_get_monotonic_time();
    webkit_web_view_load_uri(view, "bench://localhost/page.html");
    gint64 deadline = start + 30 * G_USEC_PER_SEC;
    while (!done && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    gint64 end = g_get_monotonic_time();
    g_signal_handler_disconnect(view, id);
    return done ? static_cast<double>(end - start) / 1000.0 : -1.0;
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* out = static_cast<std::pair<bool, double>*>(data);
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    out->second = value != nullptr && jsc_value_is_number(value) ? jsc_value_to_double(value) : -1;
    if (value != nullptr) {
        g_object_unref(value);
    }
    out->first = true;
}

// The runtime's script time in the page just loaded, in milliseconds.
double script_time(WebKitWebView* view) {
    std::pair<bool, double> answer{false, -1};
    webkit_web_view_evaluate_javascript(view, MARK_READ, -1, nullptr, nullptr, nullptr, &on_read,
                                        &answer);
    while (!answer.first) {
        g_main_context_iteration(nullptr, TRUE);
    }
    return answer.second;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(context, "bench", &serve, nullptr, nullptr);
    WebKitWebView* runtime = make_view(context, true);
    WebKitWebView* bare = make_view(context, false);
    // First loads start the web process and warm its caches; not counted.
    for (int i = 0; i < 3; i++) {
        timed_load(runtime);
        timed_load(bare);
    }
    std::vector<double> with_runtime;
    std::vector<double> without;
    std::vector<double> in_page;
    for (int i = 0; i < runs; i++) {
        // Alternating which goes first evens out what one load leaves the next.
        bool runtime_first = i % 2 == 0;
        double a = timed_load(runtime_first ? runtime : bare);
        double b = timed_load(runtime_first ? bare : runtime);
        double with = runtime_first ? a : b;
        double plain = runtime_first ? b : a;
        if (with < 0 || plain < 0) {
            std::fprintf(stderr, "a load did not finish\n");
            return 1;
        }
        with_runtime.push_back(with);
        in_page.push_back(script_time(runtime));
        without.push_back(plain);
    }
    double m_runtime = median(with_runtime);
    double m_bare = median(without);
    std::printf("runs %d\n", runs);
    std::printf("runtime median %.2f ms\n", m_runtime);
    std::printf("bare    median %.2f ms\n", m_bare);
    std::printf("added %.2f ms (target at most 5 ms)\n", m_runtime - m_bare);
    std::printf("ratio runtime / bare %.3f\n", m_runtime / m_bare);
    std::printf("runtime script work in the page, median %.2f ms\n", median(in_page));
    return 0;
}
