// The page bridge against the real WebKitGTK: pages served by a test scheme
// and by an HTTP server on 127.0.0.1, calls made from page script.

#include "vessa/page_bridge.h"

#include <libsoup/soup.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include "context/permissions.h"
#include "lib/page_runtime.h"
#include "lib/remote_ipc.h"

namespace {

using nlohmann::json;

const std::map<std::string, std::string> LOCAL_PAGES = {
    {"/index.html",
     "<!doctype html><html><body><p>top</p><iframe src=\"/frame.html\"></iframe></body></html>"},
    {"/frame.html",
     "<!doctype html><html><body><p>frame</p><script>"
     "window.attempt = (function () {"
     "  var found = [];"
     "  if (window.__VESSA_INTERNALS__) found.push('internals');"
     "  if (window.__KEZO_NATIVE__) found.push('native');"
     "  if (window.webkit && window.webkit.messageHandlers) found.push('webkit');"
     "  return found;"
     "})();"
     "</script></body></html>"},
    {"/plain.html", "<!doctype html><html><body>plain</body></html>"},
};

void serve_local(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    auto page = LOCAL_PAGES.find(path);
    if (page == LOCAL_PAGES.end()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(
        g_strdup(page->second.c_str()), static_cast<gssize>(page->second.size()), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(page->second.size()),
                                     "text/html");
    g_object_unref(stream);
}

void serve_remote(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
    static const char page[] = "<!doctype html><html><body>remote</body></html>";
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, page,
                                     sizeof page - 1);
}

struct Recorded {
    std::string command;
    json args;
    std::string window_label;
    std::string webview_label;
    bool local = false;
};

// A command handler whose behaviour each call chooses through args.mode.
struct Recorder {
    std::vector<Recorded> calls;

    bool handle(vessa::Invocation& call) {
        calls.push_back(
            {call.command, call.args, call.window_label, call.webview_label, call.origin.local});
        std::string mode = call.args.is_object() ? call.args.value("mode", "") : "";
        if (mode == "decline") {
            return false;
        }
        if (mode == "reject") {
            call.responder.reject(call.args.value("text", ""));
        } else if (mode == "worker") {
            std::thread([responder = std::move(call.responder)]() mutable {
                responder.resolve("answered from a worker");
            }).detach();
        } else if (mode == "drop") {
            vessa::Responder gone = std::move(call.responder);
        } else {
            call.responder.resolve(json{{"command", call.command}, {"label", call.window_label}});
        }
        return true;
    }
};

class PageBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context_ = webkit_web_context_new_ephemeral();
        webkit_web_context_register_uri_scheme(context_, "vessa", &serve_local, nullptr, nullptr);

        server_ = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server_, nullptr, &serve_remote, nullptr, nullptr);
        GError* error = nullptr;
        ASSERT_TRUE(soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error))
            << (error ? error->message : "");
        GSList* uris = soup_server_get_uris(server_);
        gchar* base = g_uri_to_string(static_cast<GUri*>(uris->data));
        remote_base_ = base;
        g_free(base);
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        if (!remote_base_.empty() && remote_base_.back() == '/') {
            remote_base_.pop_back();
        }

        kezo::Result<vessa::PermissionTables> tables = kezo::build_permission_tables();
        ASSERT_TRUE(tables) << tables.error();
        tables_ = std::make_shared<vessa::PermissionTables>(std::move(tables.value()));
    }

    void TearDown() override {
        for (GtkWidget* window : windows_) {
            gtk_widget_destroy(window);
        }
        soup_server_disconnect(server_);
        g_object_unref(server_);
        g_object_unref(context_);
    }

    WebKitWebView* make_view(const std::string& label, WebKitWebView* opener = nullptr) {
        WebKitUserContentManager* manager = webkit_user_content_manager_new();
        GtkWidget* view =
            opener != nullptr
                ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener,
                                          "user-content-manager", manager, nullptr))
                : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                          "user-content-manager", manager, nullptr));
        g_object_unref(manager);
        GtkWidget* window = gtk_offscreen_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
        gtk_container_add(GTK_CONTAINER(window), view);
        gtk_widget_show_all(window);
        windows_.push_back(window);

        vessa::PageBridgeConfig config;
        config.window_label = label;
        config.webview_label = label;
        config.permissions = tables_;
        config.app_handler = [this](vessa::Invocation& call) { return recorder_.handle(call); };
        config.plugins["window"] = [this](vessa::Invocation& call) {
            return recorder_.handle(call);
        };
        kezo::Status attached = vessa::PageBridge::attach(WEBKIT_WEB_VIEW(view), config);
        EXPECT_TRUE(attached) << attached.error();
        return WEBKIT_WEB_VIEW(view);
    }

    static void on_finished(WebKitWebView*, WebKitLoadEvent event, gpointer done) {
        if (event == WEBKIT_LOAD_FINISHED) {
            *static_cast<bool*>(done) = true;
        }
    }

    void load(WebKitWebView* view, const std::string& uri) {
        bool done = false;
        gulong id = g_signal_connect(view, "load-changed", G_CALLBACK(&on_finished), &done);
        webkit_web_view_load_uri(view, uri.c_str());
        spin_until(done);
        g_signal_handler_disconnect(view, id);
    }

    static void spin_until(const bool& done) {
        gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
        while (!done && g_get_monotonic_time() < deadline) {
            g_main_context_iteration(nullptr, TRUE);
        }
        ASSERT_TRUE(done) << "timed out";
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
            if (jsc_value_is_undefined(value)) {
                out->value = nullptr;
            } else {
                gchar* text = jsc_value_to_json(value, 0);
                out->value = json::parse(text ? text : "null");
                g_free(text);
            }
            g_object_unref(value);
        }
        out->done = true;
    }

    // Runs an async function body in the page's top frame and returns its value.
    json run(WebKitWebView* view, const std::string& body) {
        Evaluation evaluation;
        webkit_web_view_call_async_javascript_function(
            view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr, &on_evaluated, &evaluation);
        spin_until(evaluation.done);
        EXPECT_EQ(evaluation.error, "");
        return evaluation.value;
    }

    // What a page sees when it calls `invoke`: {ok, value} or {ok:false, type, error}.
    json call(WebKitWebView* view, const std::string& command, const json& args) {
        return run(view,
                   "try {"
                   "  return {ok: true, value: await window.__VESSA_INTERNALS__.invoke(" +
                       json(command).dump() + ", " + args.dump() +
                       ")};"
                       "} catch (e) { return {ok: false, type: typeof e, error: e}; }");
    }

    static json refused(const std::string& text) {
        return json{{"ok", false}, {"type", "string"}, {"error", text}};
    }

    WebKitWebContext* context_ = nullptr;
    SoupServer* server_ = nullptr;
    std::string remote_base_;
    std::shared_ptr<vessa::PermissionTables> tables_;
    std::vector<GtkWidget*> windows_;
    Recorder recorder_;
};

TEST_F(PageBridgeTest, EveryPageCommandFromTheLocalPageReachesTheHandler) {
    WebKitWebView* view = make_view("kezo");
    load(view, "vessa://localhost/plain.html");
    EXPECT_EQ(run(view, "return window.__VESSA_INTERNALS__.metadata.currentWindow.label;"), "kezo");

    const std::vector<std::string> commands = {
        "download_file",  "send_notification",    "close_notification",  "increment_dock_badge",
        "set_dock_badge", "set_dock_badge_label", "clear_dock_badge",    "update_theme_mode",
        "set_zoom",       "webview_navigate",     "set_title_bar_color", "quit_app",
        "reveal_download"};
    for (const std::string& command : commands) {
        json answer = call(view, command, {{"n", 1}});
        EXPECT_EQ(answer,
                  (json{{"ok", true}, {"value", {{"command", command}, {"label", "kezo"}}}}))
            << command;
    }
    ASSERT_EQ(recorder_.calls.size(), commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(recorder_.calls[i].command, commands[i]);
        EXPECT_EQ(recorder_.calls[i].args, (json{{"n", 1}}));
        EXPECT_EQ(recorder_.calls[i].window_label, "kezo");
        EXPECT_EQ(recorder_.calls[i].webview_label, "kezo");
        EXPECT_TRUE(recorder_.calls[i].local);
    }

    // A call without arguments hands the handler an empty object.
    EXPECT_TRUE(run(view,
                    "await window.__VESSA_INTERNALS__.invoke('plugin:window|close');"
                    "return true;"));
    EXPECT_EQ(recorder_.calls.back().command, "plugin:window|close");
    EXPECT_EQ(recorder_.calls.back().args, json::object());
}

TEST_F(PageBridgeTest, EveryFailureSettlesWithAPlainString) {
    WebKitWebView* view = make_view("kezo");
    load(view, "vessa://localhost/plain.html");

    EXPECT_EQ(call(view, "plugin:window|destroy", json::object()),
              refused("Command plugin:window|destroy not allowed by ACL"));
    EXPECT_EQ(call(view, "no_such_command", json::object()),
              refused("Command no_such_command not allowed by ACL"));
    EXPECT_TRUE(recorder_.calls.empty()) << "refused calls never reach a handler";

    EXPECT_EQ(call(view, "set_dock_badge", {{"mode", "decline"}}),
              refused("Command set_dock_badge not found"));
    EXPECT_EQ(call(view, "plugin:shell|open", {{"path", "https://example.com/"}}),
              refused("Command plugin:shell|open not found"));
    EXPECT_EQ(call(view, "reveal_download",
                   {{"mode", "reject"}, {"text", "No finished download to show"}}),
              refused("No finished download to show"));
    EXPECT_EQ(call(view, "update_theme_mode", {{"mode", "drop"}}),
              refused("Command update_theme_mode was dropped without an answer"));
    EXPECT_EQ(call(view, "download_file", {{"mode", "worker"}}),
              (json{{"ok", true}, {"value", "answered from a worker"}}));

    // Arguments that cannot be sent reject at once, without a native call.
    std::size_t before = recorder_.calls.size();
    json cyclic =
        run(view,
            "const a = {}; a.self = a;"
            "try { await window.__VESSA_INTERNALS__.invoke('set_zoom', a); return 'sent'; }"
            "catch (e) { return typeof e; }");
    EXPECT_EQ(cyclic, "string");
    EXPECT_EQ(recorder_.calls.size(), before);

    // The page cannot swap the IPC object for its own.
    EXPECT_EQ(run(view,
                  "try { window.__VESSA_INTERNALS__ = {}; } catch (e) {}"
                  "delete window.__VESSA_INTERNALS__;"
                  "return typeof window.__VESSA_INTERNALS__.invoke;"),
              "function");
}

TEST_F(PageBridgeTest, ACallMadeAtDocumentStartIsAnswered) {
    WebKitWebView* view = make_view("kezo");
    WebKitUserScript* early = webkit_user_script_new(
        "window.__early = window.__VESSA_INTERNALS__.invoke('set_zoom', {percent: 90});",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
        nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), early);
    webkit_user_script_unref(early);
    load(view, "vessa://localhost/plain.html");
    EXPECT_EQ(run(view, "return await window.__early;"),
              (json{{"command", "set_zoom"}, {"label", "kezo"}}));
}

TEST_F(PageBridgeTest, SubframesHaveNothingToCall) {
    WebKitWebView* view = make_view("kezo");
    load(view, "vessa://localhost/index.html");
    json seen =
        run(view,
            "const frame = document.querySelector('iframe');"
            "if (!frame.contentWindow.attempt) {"
            "  await new Promise(r => frame.addEventListener('load', r, {once: true}));"
            "}"
            "const w = frame.contentWindow;"
            "return {attempt: w.attempt, internals: typeof w.__VESSA_INTERNALS__,"
            "        top: typeof window.__VESSA_INTERNALS__,"
            "        topHandlers: typeof (window.webkit && window.webkit.messageHandlers)};");
    EXPECT_EQ(seen, (json{{"attempt", json::array()},
                          {"internals", "undefined"},
                          {"top", "object"},
                          {"topHandlers", "undefined"}}));
    EXPECT_TRUE(recorder_.calls.empty());
}

TEST_F(PageBridgeTest, RemotePagesAreRefusedUntilTheirOriginIsConfigured) {
    WebKitWebView* view = make_view("kezo");
    load(view, remote_base_ + "/start.html");
    EXPECT_EQ(call(view, "download_file", {{"url", "http://127.0.0.1/x"}}),
              refused("Command download_file not allowed by ACL"));
    EXPECT_EQ(call(view, "plugin:window|close", json::object()),
              refused("Command plugin:window|close not allowed by ACL"));
    EXPECT_TRUE(recorder_.calls.empty());

    kezo::KezoConfig config;
    kezo::WindowConfig window;
    window.url_type = "web";
    window.url = remote_base_ + "/start.html";
    config.windows = {window};
    kezo::Result<std::vector<std::string>> patterns = kezo::remote_ipc_patterns(config);
    ASSERT_TRUE(patterns) << patterns.error();
    kezo::Result<vessa::Capability> capability =
        kezo::configured_origins_capability(patterns.value());
    ASSERT_TRUE(capability);
    ASSERT_TRUE(tables_->add_capability(capability.value()));

    EXPECT_EQ(call(view, "download_file", json::object())["ok"], true);
    ASSERT_EQ(recorder_.calls.size(), 1u);
    EXPECT_FALSE(recorder_.calls[0].local);
}

TEST_F(PageBridgeTest, TheOriginFollowsTheCommittedPage) {
    WebKitWebView* view = make_view("kezo");
    load(view, "vessa://localhost/plain.html");
    EXPECT_EQ(call(view, "set_zoom", json::object())["ok"], true);
    load(view, remote_base_ + "/elsewhere.html");
    EXPECT_EQ(call(view, "set_zoom", json::object()),
              refused("Command set_zoom not allowed by ACL"));
    load(view, "vessa://localhost/plain.html");
    EXPECT_EQ(call(view, "set_zoom", json::object())["ok"], true);
    EXPECT_EQ(recorder_.calls.size(), 2u);
}

TEST_F(PageBridgeTest, APopupCallsAsItself) {
    WebKitWebView* opener = make_view("kezo");
    load(opener, "vessa://localhost/plain.html");
    WebKitWebView* popup = make_view("kezo-popup-1", opener);
    load(popup, "vessa://localhost/plain.html");

    EXPECT_EQ(run(popup, "return window.__VESSA_INTERNALS__.metadata.currentWindow.label;"),
              "kezo-popup-1");
    EXPECT_EQ(call(popup, "plugin:window|close", json::object()),
              (json{{"ok", true},
                    {"value", {{"command", "plugin:window|close"}, {"label", "kezo-popup-1"}}}}));
    EXPECT_EQ(call(opener, "plugin:window|close", json::object())["value"]["label"], "kezo");
    ASSERT_EQ(recorder_.calls.size(), 2u);
    EXPECT_EQ(recorder_.calls[0].webview_label, "kezo-popup-1");
    EXPECT_EQ(recorder_.calls[1].webview_label, "kezo");

    // A second bridge on a manager that already serves one is refused.
    vessa::PageBridgeConfig again;
    again.window_label = "kezo-popup-2";
    again.webview_label = "kezo-popup-2";
    again.permissions = tables_;
    kezo::Status shared = vessa::PageBridge::attach(popup, again);
    ASSERT_FALSE(shared);
    EXPECT_EQ(shared.error(), "the web view's user-content manager already serves a page bridge");
}

TEST_F(PageBridgeTest, TheRuntimeHandleAndAliasReachTheBridge) {
    WebKitWebView* view = make_view("kezo");
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    for (const char* name : {"native_handle", "local_alias"}) {
        std::optional<std::string_view> script = kezo::page_runtime::find(name);
        ASSERT_TRUE(script) << name;
        WebKitUserScript* user_script = webkit_user_script_new(
            std::string(*script).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, user_script);
        webkit_user_script_unref(user_script);
    }
    load(view, "vessa://localhost/plain.html");

    // The game's quit path.
    EXPECT_EQ(run(view, "return await window.__VESSA__.window.getCurrentWindow().close();"),
              (json{{"command", "plugin:window|close"}, {"label", "kezo"}}));
    ASSERT_EQ(recorder_.calls.size(), 1u);
    EXPECT_EQ(recorder_.calls[0].args, (json{{"label", "kezo"}}));
    EXPECT_EQ(run(view,
                  "try { await window.__VESSA__.core.invoke('plugin:window|destroy'); }"
                  "catch (e) { return e; }"),
              "Command plugin:window|destroy not allowed by ACL");
    EXPECT_EQ(run(view, "return window.__VESSA__ === window.__KEZO_NATIVE__;"), true);

    load(view, remote_base_ + "/remote.html");
    EXPECT_EQ(run(view, "return typeof window.__VESSA__;"), "undefined");
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
