// The sound work's figures in the real web view at 1200x780: time from
// initAudio to both tracks decoded with the longest script stall meanwhile,
// and frame times during a chase with the sound work's share. Repetitions
// of the two measures are interleaved, each in a fresh view; the game page
// and the tracks come from the build's content folder.
// Usage: audio_bench [runs]   (default 5; run under scripts/headless)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include "../content_scheme.h"

namespace {

using nlohmann::json;

// Turns the default main loop until a callback sets done or the time is up; the load and answer
// callbacks run from inside this loop. done is a reference so that each pass sees the caller's own
// flag, and the result tells an answer (true) from a timeout (false).
bool spin_until(const bool& done, int seconds) {
    gint64 deadline = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
    while (!done && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    return done;
}

void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer done) {
    if (event == WEBKIT_LOAD_FINISHED) {
        *static_cast<bool*>(done) = true;
    }
}

// What a script call left behind: the string form of its value, or "error: " and the message.
// measure tells the two apart by that prefix.
struct Answer {
    bool done = false;
    std::string text;
};

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
    auto* answer = static_cast<Answer*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                            result, &error);
    if (value == nullptr) {
        answer->text = std::string("error: ") + error->message;
        g_error_free(error);
    } else {
        gchar* text = jsc_value_to_string(value);
        answer->text = text ? text : "";
        g_free(text);
        g_object_unref(value);
    }
    // Set on the error path too, so a script that throws ends the wait at once instead of using up
    // the 300 seconds.
    answer->done = true;
}

// A fresh game page in a window of its own; the page may play audio.
struct Page {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
};

// Blocks until the page has finished loading, so the caller can run scripts in it straight away.
// The window takes ownership of the view, so destroying the window ends both. Without a finished
// load in 30 seconds the program stops.
Page open_page(WebKitWebContext* context) {
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    Page page;
    page.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                             "website-policies", policies, nullptr));
    g_object_unref(policies);
    page.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(page.window), 1200, 780);
    gtk_container_add(GTK_CONTAINER(page.window), GTK_WIDGET(page.view));
    gtk_widget_show_all(page.window);
    bool loaded = false;
    g_signal_connect(page.view, "load-changed", G_CALLBACK(&on_load), &loaded);
    webkit_web_view_load_uri(page.view, "vessa://localhost/game.html");
    if (!spin_until(loaded, 30)) {
        std::fprintf(stderr, "game.html did not load\n");
        std::exit(1);
    }
    return page;
}

// Runs code as the body of an async function, which is what allows return and await in it, and
// parses the string that call resolves to as JSON. The page's window is destroyed on the way out,
// so a Page serves for one measurement.
json measure(Page& page, const std::string& code, const std::string& call) {
    Answer answer;
    // The name and the empty window.update go in after the script's own code and before the call,
    // so both are in place when the measured work starts.
    std::string body = code + "\nlocalStorage.setItem('dozizoza-name', 'Bench');\n" +
                       "window.update = () => {};\nreturn await " + call + ";";
    webkit_web_view_call_async_javascript_function(page.view, body.c_str(), -1, nullptr, nullptr,
                                                   nullptr, nullptr, &on_answer, &answer);
    // A timeout has to leave through exit: a late answer would otherwise be written into this
    // function's local after it is gone.
    if (!spin_until(answer.done, 300) || answer.text.rfind("error", 0) == 0) {
        std::fprintf(stderr, "%s failed: %s\n", call.c_str(), answer.text.c_str());
        std::exit(1);
    }
    gtk_widget_destroy(page.window);
    return json::parse(answer.text);
}

std::string summary(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) -> double {
        if (v.empty()) {
            return NAN;
        }
        // The rank is ceil(q * n), counted from 1. Five values give ceil(2.5) = 3, index 2, for
        // the median and ceil(4.95) = 5, index 4, for p99, so with few values p99 is simply the
        // largest.
        auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
        return v[std::min(v.size() - 1, i == 0 ? std::size_t{0} : i - 1)];
    };
    char line[128];
    std::snprintf(line, sizeof line, "median %.2f ms, p99 %.2f ms (n = %zu)", at(0.5), at(0.99),
                  v.size());
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    std::string tracks = std::string(KEZO_BINARY_DIR) + "/content/fresh_powder_avalanche.wav";
    if (!g_file_test(tracks.c_str(), G_FILE_TEST_IS_REGULAR)) {
        std::fprintf(stderr, "%s is missing: build the program first\n", tracks.c_str());
        return 1;
    }
    std::string code =
        bench::read_file(std::string(KEZO_SOURCE_DIR) + "/bench/audio/audio_bench.js");
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(context, "vessa", &bench::serve_content, nullptr,
                                           nullptr);
    std::vector<double> decoded, stall, frame, sound;
    for (int i = 0; i < runs; i++) {
        Page load_page = open_page(context);
        json load = measure(load_page, code, "audioLoadBench()");
        // A missing "fallback" key counts as a fallback too; the timings are kept only on an
        // explicit false.
        if (load.value("fallback", true)) {
            std::fprintf(stderr, "a track fell back to audio elements: %s\n", load.dump().c_str());
            return 1;
        }
        decoded.push_back(load["decodedMs"].get<double>());
        stall.push_back(load["stallMs"].get<double>());

        Page chase_page = open_page(context);
        json chase = measure(chase_page, code, "chaseFrameBench(4)");
        if (chase["theme"] != "chase") {
            std::fprintf(stderr, "no chase: %s\n", chase["theme"].dump().c_str());
            return 1;
        }
        // Frames of all runs go into one list, so the percentiles are taken over single frames and
        // n counts frames, not runs.
        for (const json& ms : chase["frames"]) {
            frame.push_back(ms.get<double>());
        }
        for (const json& ms : chase["sound"]) {
            sound.push_back(ms.get<double>());
        }
    }
    std::printf("webview initAudio to both tracks decoded: %s\n", summary(decoded).c_str());
    std::printf("webview longest script stall meanwhile:   %s\n", summary(stall).c_str());
    std::printf("webview frame during a chase (budget median 8, p99 16.7): %s\n",
                summary(frame).c_str());
    std::printf("webview sound share of a frame:           %s\n", summary(sound).c_str());
    g_object_unref(context);
    return 0;
}
