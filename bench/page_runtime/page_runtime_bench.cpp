// Usage: page_runtime_bench [runs]   (under scripts/headless)
// Loads small pages again and again in web views, each round in a rotated
// order:
//   runtime: the page runtime's scripts as the window builder injects them;
//   bare:    no scripts at all;
// on two pages: one without script of its own, and the same with one inline
// script, as the program's own pages have. A page with no script at all
// never sets up its script environment; any injected script makes it, so on
// that page the runtime also pays for what every scripted page pays anyway.
// Each load is timed from the request to the finished load. Prints, per
// page, both medians, their difference and the median of the rounds' ratios
// with its quartiles; then the runtime's own script work inside the page,
// taken by marks in a separate, untimed view so they add nothing to the
// timed loads.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/window/joined_scripts.h"
#include "app/window/window_builder.h"
#include "context/built_in.h"
#include "startup/startup_config.h"
#include "util/page_runtime.h"

namespace {

constexpr char BODY[] =
    "<body><h1>A page</h1><p>Some text with <a href='https://example.org/'>a link</a>,"
    " <a href='/next.html' target='_blank'>another</a> and an image:</p>"
    "<img src='data:image/gif;base64,R0lGODlhAQABAAAAACw=' alt=''>"
    "<input value='field'></body></html>";
constexpr char PLAIN_HEAD[] = "<!doctype html><html><head><title>page</title></head>";
constexpr char SCRIPTED_HEAD[] =
    "<!doctype html><html><head><title>page</title>"
    "<script>document.documentElement.dataset.ready = 'yes';</script></head>";
constexpr char PLAIN_URI[] = "bench://localhost/plain.html";
constexpr char SCRIPTED_URI[] = "bench://localhost/scripted.html";

void serve(WebKitURISchemeRequest* request, gpointer) {
    static const std::string plain = std::string(PLAIN_HEAD) + BODY;
    static const std::string scripted = std::string(SCRIPTED_HEAD) + BODY;
    const char* path = webkit_uri_scheme_request_get_path(request);
    const std::string& page = g_strcmp0(path, "/scripted.html") == 0 ? scripted : plain;
    GInputStream* body = g_memory_input_stream_new_from_data(page.data(), page.size(), nullptr);
    webkit_uri_scheme_request_finish(request, body, page.size(), "text/html");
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

enum class Scripts { None, Runtime, RuntimeMarked };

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

void add_runtime(WebKitUserContentManager* manager) {
    auto config =
        kezo::parse_startup_config(kezo::compiled_kezo_json(), kezo::compiled_vessa_json());
    if (!config) {
        std::fprintf(stderr, "%s\n", config.error().c_str());
        std::exit(1);
    }
    for (const kezo::InjectionRow& row : kezo::joined_scripts(
             kezo::initialization_scripts(config->kezo, &kezo::page_runtime::script_named))) {
        add_script(manager, row.source.c_str(),
                   row.frames == vessa::ScriptFrames::All ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                                          : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    }
}

WebKitWebView* make_view(WebKitWebContext* context, Scripts scripts) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    if (scripts == Scripts::RuntimeMarked) {
        add_script(manager, MARK_BEFORE, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    }
    if (scripts != Scripts::None) {
        add_runtime(manager);
    }
    if (scripts == Scripts::RuntimeMarked) {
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
double timed_load(WebKitWebView* view, const char* uri) {
    bool done = false;
    gulong id = g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), &done);
    gint64 start = g_get_monotonic_time();
    webkit_web_view_load_uri(view, uri);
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

double quantile(std::vector<double> values, double at) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(at * static_cast<double>(values.size() - 1))];
}

// The page clock steps by a whole millisecond, so one reading is 0, 1 or 2
// ms whatever the work took; over many loads their mean is the true time.
double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) {
        sum += value;
    }
    return sum / static_cast<double>(values.size());
}

struct Peer {
    const char* uri;
    WebKitWebView* view;
    std::vector<double> times;
};

void report(const char* page, const Peer& runtime, const Peer& bare) {
    std::vector<double> ratios;
    for (size_t i = 0; i < runtime.times.size(); i++) {
        ratios.push_back(runtime.times[i] / bare.times[i]);
    }
    double m_runtime = median(runtime.times);
    double m_bare = median(bare.times);
    std::printf("%s:\n", page);
    std::printf("  runtime median %.2f ms, bare median %.2f ms\n", m_runtime, m_bare);
    std::printf("  added %.2f ms (target at most 5 ms)\n", m_runtime - m_bare);
    std::printf("  ratio runtime / bare, median of rounds %.3f (quartiles %.3f to %.3f)\n",
                median(ratios), quantile(ratios, 0.25), quantile(ratios, 0.75));
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(context, "bench", &serve, nullptr, nullptr);
    // Runtime and bare on the plain page, then on the scripted page.
    std::vector<Peer> peers = {{PLAIN_URI, make_view(context, Scripts::Runtime), {}},
                               {PLAIN_URI, make_view(context, Scripts::None), {}},
                               {SCRIPTED_URI, make_view(context, Scripts::Runtime), {}},
                               {SCRIPTED_URI, make_view(context, Scripts::None), {}}};
    WebKitWebView* marked = make_view(context, Scripts::RuntimeMarked);
    // First loads start the web processes and warm their caches; not counted.
    for (int i = 0; i < 3; i++) {
        for (Peer& peer : peers) {
            timed_load(peer.view, peer.uri);
        }
        timed_load(marked, SCRIPTED_URI);
    }
    std::vector<double> in_page;
    for (int i = 0; i < runs; i++) {
        // Rotating the order evens out what one load leaves the next.
        for (size_t k = 0; k < peers.size(); k++) {
            Peer& peer = peers[(k + static_cast<size_t>(i)) % peers.size()];
            double time = timed_load(peer.view, peer.uri);
            if (time < 0) {
                std::fprintf(stderr, "a load did not finish\n");
                return 1;
            }
            peer.times.push_back(time);
        }
        if (timed_load(marked, SCRIPTED_URI) < 0) {
            std::fprintf(stderr, "a load did not finish\n");
            return 1;
        }
        in_page.push_back(script_time(marked));
    }
    std::printf("runs %d\n", runs);
    report("page without script of its own", peers[0], peers[1]);
    report("page with a script of its own", peers[2], peers[3]);
    std::printf("runtime script work in the page, mean %.2f ms (the page clock has 1 ms steps)\n",
                mean(in_page));
    return 0;
}
