/*
 * Builds web views with the page bridge attached and gives tests a blocking way to drive them.
 * SetUp creates the web context, the HTTP server and the permission tables; make_view then
 * attaches a bridge to a new view, load navigates it, and run or call evaluates script there.
 * Waiting iterates the default main context on the test's own thread, so signal and completion
 * callbacks run inside spin_until. Calls for which a test passes no handler end in one Recorder,
 * which logs them and lets the arguments pick the answer.
 */
#pragma once

// Web views with the page bridge against the real WebKitGTK: pages served by a
// test scheme and by an HTTP server on 127.0.0.1, calls made from page script.

#include "vessa/page_bridge.h"

#include <libsoup/soup.h>

#include <list>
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
#include "startup/remote_ipc.h"
#include "util/page_runtime.h"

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
    // Frames the address after "#".
    {"/framed.html",
     "<!doctype html><html><body><script>"
     "const frame = document.createElement('iframe');"
     "frame.src = location.hash.slice(1);"
     "document.body.appendChild(frame);"
     "</script></body></html>"},
};

void serve_local(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    auto page = LOCAL_PAGES.find(path);
    if (page == LOCAL_PAGES.end()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
        webkit_uri_scheme_request_finish_error(request, error);
        // finish_error leaves ownership of the error here.
        g_error_free(error);
        return;
    }
    // The stream gets its own heap copy and frees it with g_free, because WebKit may read it after
    // this function has returned. The length leaves out the terminating NUL that g_strdup adds.
    GInputStream* stream = g_memory_input_stream_new_from_data(
        g_strdup(page->second.c_str()), static_cast<gssize>(page->second.size()), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(page->second.size()),
                                     "text/html");
    // The request holds its own reference while it reads; this drops the one from creation.
    g_object_unref(stream);
}

// Tries the top page's IPC object from a frame and posts the outcome to the parent.
constexpr const char REACH_TOP_SCRIPT[] =
    "(async () => {"
    "  let outcome;"
    "  try {"
    "    outcome = {ok: true,"
    "               value: await top.__VESSA_INTERNALS__.invoke('set_zoom', {from: 'frame'})};"
    "  } catch (e) { outcome = {ok: false, error: String(e && e.name || e)}; }"
    "  parent.postMessage(outcome, '*');"
    "})();";

// The one handler for the whole server. A path that matches neither special page gets the plain
// remote page with status 200, so a mistyped path in a test does not show up as an error.
void serve_remote(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                  gpointer) {
    if (g_strcmp0(path, "/reach-top.html") == 0) {
        std::string page = std::string("<!doctype html><script>") + REACH_TOP_SCRIPT + "</script>";
        soup_server_message_set_status(message, 200, nullptr);
        // Copied, since `page` is a local string that dies on return. The two static arrays below
        // can be handed over without a copy.
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page.data(),
                                         page.size());
        return;
    }
    // A page that clicks its own external link once loaded.
    static const char clicking[] =
        "<!doctype html><html><body><a id=out href='https://example.org/elsewhere'>out</a>"
        "<script>addEventListener('load', () => document.getElementById('out').click());"
        "</script></body></html>";
    if (g_strcmp0(path, "/frame-link.html") == 0) {
        soup_server_message_set_status(message, 200, nullptr);
        // sizeof counts the terminating NUL, which must not be sent, hence the minus one.
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, clicking,
                                         sizeof clicking - 1);
        return;
    }
    static const char page[] = "<!doctype html><html><body>remote</body></html>";
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, page,
                                     sizeof page - 1);
}

// Copies of the call's fields, so that a test can inspect them after the invocation is gone. The
// responder is not kept.
struct Recorded {
    std::string command;
    json args;
    std::string window_label;
    std::string webview_label;
    bool local = false;
};

// A command handler whose behaviour each call chooses through args.mode.
struct Recorder {
    // In order of arrival. A call is added before its mode is looked at, so declined and rejected
    // calls count too.
    std::vector<Recorded> calls;

    // Returns false only for "decline", with the responder untouched. For {"mode": "reject",
    // "text": "no"} the page's promise is rejected with "no"; an unknown or absent mode resolves
    // with the command and the window label.
    bool handle(vessa::Invocation& call) {
        calls.push_back(
            {call.command, call.args, call.window_label, call.webview_label, call.origin.local});
        // json::value throws on anything but an object, so arrays, strings and null are sorted out
        // first and count as having no mode. When "mode" is present it must be a string.
        std::string mode = call.args.is_object() ? call.args.value("mode", "") : "";
        if (mode == "decline") {
            return false;
        }
        if (mode == "reject") {
            call.responder.reject(call.args.value("text", ""));
        } else if (mode == "worker") {
            // The detached thread may outlive this call, so it captures the responder alone, by
            // move, and neither `call` nor `this`.
            std::thread([responder = std::move(call.responder)]() mutable {
                responder.resolve("answered from a worker");
            }).detach();
        } else if (mode == "drop") {
            // The local takes the responder over and is destroyed at the closing brace, so the
            // call is claimed but no resolve or reject is made here.
            vessa::Responder gone = std::move(call.responder);
        } else {
            call.responder.resolve(json{{"command", call.command}, {"label", call.window_label}});
        }
        return true;
    }
};

// GoogleTest constructs a new fixture for each test, so the recorder, the directory and the extra
// plug-ins start out fresh.
class PageBridgeTest : public ::testing::Test {
  protected:
    // The context and the server are created before the first ASSERT. A failed ASSERT skips the
    // test body but still runs TearDown, which releases both unconditionally.
    void SetUp() override {
        context_ = webkit_web_context_new_ephemeral();
        webkit_web_context_register_uri_scheme(context_, "vessa", &serve_local, nullptr, nullptr);

        server_ = soup_server_new(nullptr, nullptr);
        // A null path makes this the handler for every path.
        soup_server_add_handler(server_, nullptr, &serve_remote, nullptr, nullptr);
        GError* error = nullptr;
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The port
        // actually chosen is read back from the server's URIs below.
        ASSERT_TRUE(soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error))
            << (error ? error->message : "");
        GSList* uris = soup_server_get_uris(server_);
        gchar* base = g_uri_to_string(static_cast<GUri*>(uris->data));
        remote_base_ = base;
        g_free(base);
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        // Tests append paths such as "/reach-top.html", so a trailing slash here would double it.
        if (!remote_base_.empty() && remote_base_.back() == '/') {
            remote_base_.pop_back();
        }

        vessa::Result<vessa::PermissionTables> tables = kezo::build_permission_tables();
        ASSERT_TRUE(tables) << tables.error();
        tables_ = std::make_shared<vessa::PermissionTables>(std::move(tables.value()));
    }

    // Windows go first, while the context and the server their pages use still exist. Entries for
    // windows a test has already destroyed are null by now.
    void TearDown() override {
        for (GtkWidget* window : windows_) {
            if (window != nullptr) {
                gtk_widget_destroy(window);
            }
        }
        soup_server_disconnect(server_);
        g_object_unref(server_);
        g_object_unref(context_);
    }

    // `window_commands` answers "plugin:window|" calls and `app_commands` bare
    // ones; the recorder does by default.
    WebKitWebView* make_view(const std::string& label, WebKitWebView* opener = nullptr,
                             vessa::CommandHandler window_commands = {},
                             vessa::CommandHandler app_commands = {}) {
        WebKitUserContentManager* manager = webkit_user_content_manager_new();
        // A related view takes its web context from the opener, so only the other branch names
        // one.
        GtkWidget* view =
            opener != nullptr
                ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener,
                                          "user-content-manager", manager, nullptr))
                : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                          "user-content-manager", manager, nullptr));
        // The view keeps its own reference to the manager.
        g_object_unref(manager);
        GtkWidget* window = gtk_offscreen_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
        gtk_container_add(GTK_CONTAINER(window), view);
        gtk_widget_show_all(window);
        // Cleared when a test closes the window itself.
        GtkWidget*& slot = windows_.emplace_back(window);
        // GTK writes null through this address when the window goes away, so the slot must never
        // move. A std::list keeps its elements in place as it grows.
        g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&slot));

        vessa::PageBridgeConfig config;
        config.window_label = label;
        config.webview_label = label;
        config.permissions = tables_;
        config.directory = directory_;
        // The default handlers capture `this`, so a view must not outlive the fixture; TearDown
        // destroys the windows for that reason too.
        config.app_handler =
            app_commands ? std::move(app_commands)
                         : [this](vessa::Invocation& call) { return recorder_.handle(call); };
        if (window_commands) {
            config.plugins["window"] = std::move(window_commands);
        } else {
            config.plugins["window"] = [this](vessa::Invocation& call) {
                return recorder_.handle(call);
            };
        }
        // Runs last, so an extra plug-in named "window" replaces the handler set just above.
        for (const auto& [name, handler] : extra_plugins_) {
            config.plugins[name] = handler;
        }
        // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void.
        vessa::Status attached = vessa::PageBridge::attach(WEBKIT_WEB_VIEW(view), config);
        EXPECT_TRUE(attached) << attached.error();
        // Borrowed by the caller: the window owns the view until it is destroyed.
        return WEBKIT_WEB_VIEW(view);
    }

    // WebKit reports FINISHED after a failed load as well, so `done` means the load is over, not
    // that the page arrived.
    static void on_finished(WebKitWebView*, WebKitLoadEvent event, gpointer done) {
        if (event == WEBKIT_LOAD_FINISHED) {
            *static_cast<bool*>(done) = true;
        }
    }

    // `done` lives on this stack frame, so the handler has to be disconnected before returning. A
    // timeout in spin_until returns only from spin_until, and the disconnect still runs.
    void load(WebKitWebView* view, const std::string& uri) {
        bool done = false;
        gulong id = g_signal_connect(view, "load-changed", G_CALLBACK(&on_finished), &done);
        webkit_web_view_load_uri(view, uri.c_str());
        spin_until(done);
        g_signal_handler_disconnect(view, id);
    }

    // `done` is a reference because callbacks dispatched by the loop change it. The ASSERT does
    // not stop the caller, so one that depends on the result checks the flag again, as run does.
    static void spin_until(const bool& done) {
        gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
        while (!done && g_get_monotonic_time() < deadline) {
            g_main_context_iteration(nullptr, TRUE);
        }
        ASSERT_TRUE(done) << "timed out";
    }

    // Either `value` or `error` is filled, and then `done` is set. After an error `value` stays
    // null.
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
            // undefined has no JSON form, so a script without a return value yields null.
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
        // Shared with the callback, which may still come after a timed-out wait.
        auto* evaluation = new Evaluation;
        // The -1 says the body is NUL-terminated. The null world name selects the page's own
        // script world, where __VESSA_INTERNALS__ can be seen.
        webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr,
                                                       nullptr, nullptr, &on_evaluated, evaluation);
        spin_until(evaluation->done);
        if (!evaluation->done) {
            return nullptr;  // left to the late callback
        }
        // An exception that escapes the script fails the test here but still lets the evaluation
        // be freed.
        EXPECT_EQ(evaluation->error, "");
        json value = std::move(evaluation->value);
        delete evaluation;
        return value;
    }

    // What a page sees when it calls `invoke`: {ok, value} or {ok:false, type, error}.
    json call(WebKitWebView* view, const std::string& command, const json& args) {
        // Command and arguments go in as JSON text, which is also a valid script literal, so
        // quotes in them cannot break the body. The rejection is caught in the page and comes back
        // as a value; otherwise run would report it as a failure.
        return run(view,
                   "try {"
                   "  return {ok: true, value: await window.__VESSA_INTERNALS__.invoke(" +
                       json(command).dump() + ", " + args.dump() +
                       ")};"
                       "} catch (e) { return {ok: false, type: typeof e, error: e}; }");
    }

    // The answer `call` gives when the promise is rejected with a plain string.
    static json refused(const std::string& text) {
        return json{{"ok", false}, {"type", "string"}, {"error", text}};
    }

    WebKitWebContext* context_ = nullptr;
    SoupServer* server_ = nullptr;
    // Scheme, host and port, without a trailing slash.
    std::string remote_base_;
    std::shared_ptr<vessa::PermissionTables> tables_;
    // The bridges of the one application the views here belong to.
    std::shared_ptr<vessa::PageBridgeDirectory> directory_ = vessa::make_page_bridge_directory();
    std::list<GtkWidget*> windows_;
    // Further plug-ins for the views made from here on.
    std::map<std::string, vessa::CommandHandler> extra_plugins_;
    Recorder recorder_;
};

// Injects the page runtime's native handle and local alias, as the window builder does.
inline void add_runtime(WebKitWebView* view) {
    // Call this before loading: scripts injected at document start take effect in documents loaded
    // afterwards.
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    for (const char* name : {"native_handle", "local_alias"}) {
        std::optional<std::string_view> script = kezo::page_runtime::script_named(name);
        ASSERT_TRUE(script) << name;
        // script_named gives a string_view, which need not end in NUL, so it is copied into a
        // string that lives until the call returns. TOP_FRAME keeps the script out of iframes.
        WebKitUserScript* user_script = webkit_user_script_new(
            std::string(*script).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, user_script);
        webkit_user_script_unref(user_script);
    }
}

}  // namespace
