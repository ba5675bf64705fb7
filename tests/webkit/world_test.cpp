// The game's world in the real web view: the assembled game page, served
// from the build's content folder by a test scheme, must build the same
// slope as node and Chromium do (the digest's expected values are shared
// with tests/js/world/digest.test.js and tests/browser/world.test.js).

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// vessa://localhost/PATH answers with KEZO_BINARY_DIR/content/PATH.
void serve_content(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    std::string file = std::string(KEZO_BINARY_DIR) + "/content" + path;
    if (path.find("..") != std::string::npos ||
        !g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such file");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    std::string body = read_file(file);
    const char* type =
        g_str_has_suffix(path.c_str(), ".html") ? "text/html" : "application/octet-stream";
    GInputStream* stream = g_memory_input_stream_new_from_data(
        g_memdup2(body.data(), body.size()), static_cast<gssize>(body.size()), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()), type);
    g_object_unref(stream);
}

class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string page = std::string(KEZO_BINARY_DIR) + "/content/game.html";
        ASSERT_TRUE(g_file_test(page.c_str(), G_FILE_TEST_IS_REGULAR))
            << page << " is missing: build the game_html target first";
        context_ = webkit_web_context_new_ephemeral();
        webkit_web_context_register_uri_scheme(context_, "vessa", &serve_content, nullptr, nullptr);
        view_ =
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr));
        window_ = gtk_offscreen_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window_), 1200, 780);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_show_all(window_);
    }

    void TearDown() override {
        if (window_ != nullptr) {
            gtk_widget_destroy(window_);
        }
        if (context_ != nullptr) {
            g_object_unref(context_);
        }
    }

    static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer done) {
        if (event == WEBKIT_LOAD_FINISHED) {
            *static_cast<bool*>(done) = true;
        }
    }

    static void spin_until(const bool& done, int seconds) {
        gint64 deadline = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
        while (!done && g_get_monotonic_time() < deadline) {
            g_main_context_iteration(nullptr, TRUE);
        }
    }

    struct Evaluation {
        bool done = false;
        json value;
        std::string error;
    };

    static void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Evaluation*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
            out->error = error->message;
            g_error_free(error);
        } else {
            gchar* text = jsc_value_to_json(value, 0);
            out->value = json::parse(text ? text : "null");
            g_free(text);
            g_object_unref(value);
        }
        out->done = true;
    }

    json run(const std::string& body) {
        Evaluation evaluation;
        webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, nullptr, nullptr,
                                                       nullptr, nullptr, &on_evaluated,
                                                       &evaluation);
        spin_until(evaluation.done, 120);
        EXPECT_TRUE(evaluation.done) << "timed out";
        EXPECT_EQ(evaluation.error, "");
        return evaluation.value;
    }

    void load_game() {
        bool done = false;
        gulong id = g_signal_connect(view_, "load-changed", G_CALLBACK(&on_load), &done);
        webkit_web_view_load_uri(view_, "vessa://localhost/game.html");
        spin_until(done, 30);
        g_signal_handler_disconnect(view_, id);
        ASSERT_TRUE(done) << "game.html did not load";
    }

    WebKitWebContext* context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
};

TEST_F(WorldTest, DigestMatchesNodeAndChromium) {
    load_game();
    ASSERT_EQ(run("return typeof hash + ' ' + typeof worldKey;"), "function function");
    std::string digest = read_file(std::string(KEZO_SOURCE_DIR) + "/tests/js/world/digest.js");
    ASSERT_FALSE(digest.empty());
    json text = run(digest + "\nreturn worldDigest();");
    ASSERT_TRUE(text.is_string()) << text.dump();
    json got = json::parse(text.get<std::string>());
    json want =
        json::parse(read_file(std::string(KEZO_SOURCE_DIR) + "/tests/js/world/digest.json"));
    EXPECT_EQ(got, want) << "web view: " << got.dump(2);
}

TEST_F(WorldTest, IntegerHashAndSeedAreExact) {
    load_game();
    json got =
        run("return [hash(1, 2, 3), hash(2147483647, -2147483648, 7), hash(4294967301, 2.9, -3.9),"
            " strSeed('abc'), strSeed('daily-2026-12-18'), strSeed('\\u00e9')];");
    json want = json::array({0.5932219938840717, 0.1727101223077625, 0.800554798450321, 440920331,
                             865836873, 1812687940});
    EXPECT_EQ(got, want);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
