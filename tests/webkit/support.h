#pragma once

// Helpers shared by the window tests: fixture pages under a test scheme,
// waiting on the main loop, asking pages questions, and child processes
// that run the real start-up.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include "context/built_in.h"
#include "context/generate_context.h"
#include "startup/run.h"
#include "startup/startup_config.h"
#include "vessa/timers.h"

namespace kezo::testing {

inline constexpr char kTestScheme[] = "kezotest";
inline constexpr char kTestBase[] = "kezotest://localhost/";

inline std::map<std::string, std::string>& fixture_pages() {
    static std::map<std::string, std::string> pages = {
        {"/index.html", "<!doctype html><title>Index</title><p id=p>index</p>"},
        {"/other.html", "<!doctype html><title>Other</title><p>other</p>"},
        {"/frames.html",
         "<!doctype html><title>Frames</title><iframe id=f src=\"/child.html\"></iframe>"},
        {"/child.html", "<!doctype html><title>Child</title><p>child</p>"},
    };
    return pages;
}

// Requests for "/hang.html" are never answered, so that load never finishes.
inline std::vector<WebKitURISchemeRequest*>& hanging_requests() {
    static std::vector<WebKitURISchemeRequest*> requests;
    return requests;
}

inline void serve_fixture(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path == "/hang.html") {
        hanging_requests().push_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
        return;
    }
    auto found = fixture_pages().find(path);
    if (found == fixture_pages().end()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* body = g_memory_input_stream_new_from_data(
        g_strdup(found->second.c_str()), static_cast<gssize>(found->second.size()), g_free);
    webkit_uri_scheme_request_finish(request, body, static_cast<gint64>(found->second.size()),
                                     "text/html");
    g_object_unref(body);
}

inline void register_test_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kTestScheme, &serve_fixture, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kTestScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kTestScheme);
}

// Runs the main loop until `done` holds; gives `done`. The deadline only
// guards against a hang: a loaded machine can take many seconds for what
// takes one when it is idle, so no wait on an event may be tight.
inline constexpr int kHangGuardMs = 60000;
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = kHangGuardMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool ok = done();
    while (!ok && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        ok = done();
    }
    g_source_remove(tick);
    return ok;
}

// One more turn of the main loop: what was queued before it has run.
inline void round_trip() {
    bool done = false;
    vessa::run_on_main([&done] { done = true; });
    wait_until([&] { return done; });
}

// Runs `body` as the body of an async function in the page's main world and
// gives its result as JSON text (nullopt when it threw).
inline std::optional<std::string> page_json(WebKitWebView* view, const std::string& body) {
    struct Answer {
        bool done = false;
        std::optional<std::string> json;
    };
    // Shared with the callback, which may still come after a timed-out wait.
    auto shared = std::make_shared<Answer>();
    Answer& answer = *shared;
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Answer>> held(
                static_cast<std::shared_ptr<Answer>*>(data));
            Answer* out = held->get();
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, &error);
            if (value != nullptr) {
                char* json = jsc_value_to_json(value, 0);
                out->json = json != nullptr ? json : "undefined";
                g_free(json);
                g_object_unref(value);
            } else {
                std::fprintf(stderr, "[Kezo] script failed: %s\n", error->message);
                g_error_free(error);
            }
            out->done = true;
        },
        new std::shared_ptr<Answer>(shared));
    wait_until([&] { return answer.done; });
    return answer.json;
}

// The compiled-in configuration with the start page moved to the test scheme.
inline StartupConfig test_config(const std::function<void(KezoConfig&)>& change = {}) {
    Result<StartupConfig> config =
        parse_startup_config(compiled_kezo_json(), compiled_vessa_json());
    if (!config) {
        std::fprintf(stderr, "[Kezo] %s\n", config.error().c_str());
        std::abort();
    }
    config->kezo.windows.front().url = std::string(kTestBase) + "index.html";
    if (change) {
        change(config->kezo);
    }
    return std::move(config).value();
}

// The program's own context, with the built-in pages.
inline vessa::Context test_context() {
    return generate_context(context::built_in_assets());
}

// The program's own pages under vessa://localhost replaced by a test's
// pages, path ("/index.html") to text.
class PageAssets final : public vessa::AssetProvider {
  public:
    explicit PageAssets(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {}
    std::optional<std::vector<std::uint8_t>> get(std::string_view path) const override {
        auto found = pages_.find(std::string(path));
        if (found == pages_.end()) {
            return std::nullopt;
        }
        return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
    }
    std::vector<vessa::AssetEntry> iterate() const override { return {}; }
    std::vector<vessa::CspSource> script_sources(std::string_view) const override { return {}; }

  private:
    std::map<std::string, std::string> pages_;
};

// The program's context serving only `pages`.
inline vessa::Context context_with_pages(std::map<std::string, std::string> pages) {
    vessa::Context context = test_context();
    context.assets = std::make_shared<PageAssets>(std::move(pages));
    return context;
}

inline RunHooks test_hooks(std::function<void(vessa::App&)> on_ready = {}) {
    RunHooks hooks;
    hooks.web_context_setups.push_back(&register_test_scheme);
    hooks.on_ready = std::move(on_ready);
    return hooks;
}

// Builds the application as the program does and starts it (plug-ins and
// setup hook) without entering its event loop; tests then drive the loop.
inline vessa::App& start_in_process(StartupConfig config,
                                    std::shared_ptr<vessa::Clock> clock = nullptr,
                                    std::optional<vessa::Context> context = std::nullopt) {
    RunHooks hooks = test_hooks();
    hooks.clock = std::move(clock);
    Result<BuiltApplication> built = build_application(
        std::move(config), context ? std::move(*context) : test_context(), std::move(hooks));
    if (!built) {
        std::fprintf(stderr, "[Kezo] %s\n", built.error().c_str());
        std::abort();
    }
    vessa::App* app = built->app.release();  // lives as long as the test program
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(app->gtk()), nullptr, &error)) {
        std::fprintf(stderr, "[Kezo] %s\n", error->message);
        std::abort();
    }
    return *app;
}

struct ChildOutput {
    int status = -1;
    std::string out;
    std::string err;
    bool has(const std::string& line) const { return out.find(line + "\n") != std::string::npos; }
};

inline std::string self_path() {
    gchar* path = g_file_read_link("/proc/self/exe", nullptr);
    std::string text(path);
    g_free(path);
    return text;
}

inline std::vector<std::string> child_env(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> env;
    gchar** current = g_get_environ();
    for (const auto& [name, value] : extra) {
        current = g_environ_setenv(current, name.c_str(), value.c_str(), TRUE);
    }
    for (gchar** entry = current; *entry != nullptr; ++entry) {
        env.emplace_back(*entry);
    }
    g_strfreev(current);
    return env;
}

inline std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Runs this test program as a child in the scenario's role and waits for it.
inline ChildOutput run_child(const std::string& scenario,
                             const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> argv = {self_path(), "--scenario=" + scenario};
    std::vector<std::string> envp = child_env(env);
    auto argv_c = c_strings(argv);
    auto envp_c = c_strings(envp);
    ChildOutput output;
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint wait_status = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, argv_c.data(), envp_c.data(), G_SPAWN_DEFAULT, nullptr, nullptr,
                      &out, &err, &wait_status, &error)) {
        output.err = error->message;
        g_error_free(error);
        return output;
    }
    output.out = out;
    output.err = err;
    g_free(out);
    g_free(err);
    output.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return output;
}

// A fresh set of user folders for one child process.
inline std::map<std::string, std::string> fresh_user_dirs() {
    gchar* base = g_dir_make_tmp("kezo-test-XXXXXX", nullptr);
    std::map<std::string, std::string> env;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        gchar* dir = g_build_filename(base, name, nullptr);
        g_mkdir_with_parents(dir, 0700);
        env[name] = dir;
        g_free(dir);
    }
    gchar* home = g_build_filename(base, "home", nullptr);
    g_mkdir_with_parents(home, 0700);
    env["HOME"] = home;
    g_free(home);
    g_free(base);
    return env;
}

inline void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// page_json's answer as JSON; the text "the script failed" when it threw.
inline nlohmann::json page_value(WebKitWebView* view, const std::string& body) {
    std::optional<std::string> answer = page_json(view, body);
    return answer ? nlohmann::json::parse(*answer) : nlohmann::json("the script failed");
}

// A registered application with no windows whose web contexts serve the
// test scheme: for tests that build their own views. It lives as long as
// the test program.
inline vessa::App* make_test_app(const char* identifier, const char* product_name) {
    vessa::AppConfig config;
    config.identifier = identifier;
    config.product_name = product_name;
    vessa::Builder builder;
    builder.web_context_setup(&register_test_scheme);
    vessa::App* app = builder.build(config, vessa::Context{}).value().release();
    g_application_register(G_APPLICATION(app->gtk()), nullptr, nullptr);
    return app;
}

}  // namespace kezo::testing
