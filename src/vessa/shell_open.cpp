/*
 * Answers the page command that opens an address outside the application. `shell_plugin` checks
 * the arguments, `check_shell_open_target` accepts or refuses the address, and an accepted one
 * goes to the launcher together with the responder. From then on the launcher owes the answer; the
 * default one gives it later, from the GIO callback. The page script sends link clicks through the
 * same command, so they meet the same checks.
 */
#include "vessa/shell_open.h"

#include <gio/gio.h>

#include "vessa/guarded.h"

namespace vessa {

namespace {

constexpr const char* OPEN_COMMAND = "plugin:shell|open";

std::string invalid_args(const char* key, const std::string& reason) {
    return std::string("invalid args `") + key + "` for command `" + OPEN_COMMAND + "`: " + reason;
}

// Carries the responder across the asynchronous launch, as the callback's user data.
struct LaunchCall {
    Responder responder;
};

void launched(GAsyncResult* result, LaunchCall& call) {
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        call.responder.reject(std::string("Failed to open: ") + error->message);
        return;
    }
    call.responder.resolve(nullptr);
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) noexcept {
    // Takes ownership first, so the call is freed however `launched` ends. An exception leaving
    // this `noexcept` function would end the process, so the work runs inside `guarded`.
    std::unique_ptr<LaunchCall> call(static_cast<LaunchCall*>(data));
    guarded("Opening an address", [&] { launched(result, *call); });
}

// The `__vessaShellLinks` property keeps a second run from adding a second click listener.
// `preventDefault` comes only after all the tests have passed, so a link the script does not take
// keeps its normal behaviour.
constexpr const char* PAGE_SCRIPT = R"js((function () {
  "use strict";
  if (window.top !== window || window.__vessaShellLinks) {
    return;
  }
  Object.defineProperty(window, "__vessaShellLinks", { value: true });
  function onClick(event) {
    var target = event.target;
    var anchor = target && typeof target.closest === "function" ? target.closest("a[href]") : null;
    if (!anchor || anchor.target !== "_blank") {
      return;
    }
    var url;
    try {
      url = new URL(anchor.href, document.baseURI);
    } catch (e) {
      return;
    }
    if (["http:", "https:", "mailto:", "tel:"].indexOf(url.protocol) < 0) {
      return;
    }
    var ipc = window.__VESSA_INTERNALS__;
    if (!ipc || typeof ipc.invoke !== "function") {
      return;
    }
    event.preventDefault();
    ipc.invoke("plugin:shell|open", { path: url.href }).catch(function () {});
  }
  function attach() {
    if (document.body) {
      document.body.addEventListener("click", onClick);
    }
  }
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", attach);
  } else {
    attach();
  }
})();
)js";

}  // namespace

const char* shell_plugin_page_script() {
    return PAGE_SCRIPT;
}

Status check_shell_open_target(const std::string& path, const std::optional<std::string>& with) {
    if (with) {
        return failure("Opening with a chosen program is not allowed");
    }
    const std::string refused = "Only absolute http, https, mailto and tel addresses can be opened";
    g_autoptr(GUri) uri = g_uri_parse(path.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) {
        return failure(refused);
    }
    std::string scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    bool web = scheme == "http" || scheme == "https";
    bool has_host = host != nullptr && host[0] != '\0';
    bool other = scheme == "mailto" || scheme == "tel";
    // A web address needs a host, so "http:page" is refused; mail and phone addresses pass on
    // their scheme alone.
    if ((web && has_host) || other) {
        return success();
    }
    return failure(refused);
}

UriLauncher default_uri_launcher() {
    return [](const std::string& uri, Responder responder) {
        g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, &on_launched,
                                                new LaunchCall{std::move(responder)});
    };
}

CommandHandler shell_plugin(UriLauncher launcher) {
    return [launcher = std::move(launcher)](Invocation& call) {
        // False means the command is not this one. The other paths return true, since the call has
        // then been answered or handed to the launcher.
        if (call.command != OPEN_COMMAND) {
            return false;
        }
        const nlohmann::json& args = call.args;
        if (!args.is_object() || !args.contains("path")) {
            call.responder.reject(invalid_args(
                "path", std::string("command ") + OPEN_COMMAND + " missing required key path"));
            return true;
        }
        if (!args["path"].is_string()) {
            call.responder.reject(invalid_args("path", "expected a string"));
            return true;
        }
        std::optional<std::string> with;
        if (args.contains("with") && !args["with"].is_null()) {
            // A null counts as not given. Another value that is not a string is kept as its JSON
            // text, so 5 becomes "5" and is still refused.
            with = args["with"].is_string() ? args["with"].get<std::string>() : args["with"].dump();
        }
        std::string path = args["path"].get<std::string>();
        Status allowed = check_shell_open_target(path, with);
        if (!allowed) {
            call.responder.reject(allowed.error());
            return true;
        }
        launcher(path, std::move(call.responder));
        return true;
    };
}

Plugin shell_open_plugin(UriLauncher launcher) {
    Plugin plugin;
    plugin.name = "shell";
    plugin.commands = shell_plugin(std::move(launcher));
    plugin.page_script = shell_plugin_page_script();
    return plugin;
}

}  // namespace vessa
