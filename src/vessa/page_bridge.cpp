#include "vessa/page_bridge.h"

#include <sys/random.h>

#include <cstdio>
#include <string_view>

#include "vessa/page_bridge_scripts.h"

namespace vessa {

namespace {

std::string random_token() {
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        }
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token.push_back(digits[byte >> 4]);
        token.push_back(digits[byte & 15]);
    }
    return token;
}

using ReplyRef = std::shared_ptr<WebKitScriptMessageReply>;

ReplyRef retain_reply(WebKitScriptMessageReply* reply) {
    return ReplyRef(webkit_script_message_reply_ref(reply), &webkit_script_message_reply_unref);
}

std::string envelope(const nlohmann::json& id, bool ok, const nlohmann::json& payload) {
    nlohmann::json answer = {{"id", id}, {"ok", ok}};
    answer[ok ? "value" : "error"] = payload;
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void answer_now(const ReplyRef& reply, JSCContext* context, const std::string& text) {
    GObjectPtr<JSCValue> value =
        GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context, text.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
}

struct BridgeState {
    BridgeState(WebKitWebView* view, PageBridgeConfig config)
        : config(std::move(config)), view(view) {}

    PageBridgeConfig config;
    WeakRef<WebKitWebView> view;
    // The main frame's committed address: the origin every call is checked by.
    std::string committed_uri;

    void receive(JSCValue* message, WebKitScriptMessageReply* raw_reply);
    void dispatch(Invocation& invocation);
};

void BridgeState::receive(JSCValue* message, WebKitScriptMessageReply* raw_reply) {
    ReplyRef reply = retain_reply(raw_reply);
    GObjectPtr<JSCContext> context = GObjectPtr<JSCContext>::retain(jsc_value_get_context(message));

    nlohmann::json call;
    if (jsc_value_is_string(message)) {
        gchar* text = jsc_value_to_string(message);
        call = nlohmann::json::parse(text, nullptr, false);
        g_free(text);
    }
    if (!call.is_object() || !call.contains("id") || !call["id"].is_number_integer() ||
        !call.contains("cmd") || !call["cmd"].is_string()) {
        answer_now(reply, context.get(), envelope(nullptr, false, "malformed command call"));
        return;
    }
    nlohmann::json id = call["id"];
    std::string command = call["cmd"].get<std::string>();

    GObjectPtr<WebKitWebView> web_view = view.get();
    if (!web_view) {
        answer_now(reply, context.get(), envelope(id, false, not_found_text(command)));
        return;
    }

    Responder responder(command, [reply, context, id](bool ok, nlohmann::json payload) {
        answer_now(reply, context.get(), envelope(id, ok, payload));
    });

    CallOrigin origin = call_origin_of(committed_uri);
    const PermissionTables* tables = config.permissions.get();
    if (tables == nullptr ||
        tables->check({command, origin, config.window_label, config.webview_label}) == nullptr) {
        responder.reject(not_allowed_text(command));
        return;
    }

    Invocation invocation{command,
                          call.contains("args") ? call["args"] : nlohmann::json::object(),
                          config.window_label,
                          config.webview_label,
                          std::move(origin),
                          std::move(web_view),
                          std::move(responder)};
    dispatch(invocation);
}

void BridgeState::dispatch(Invocation& invocation) {
    const std::string command = invocation.command;
    const CommandHandler* handler = nullptr;
    constexpr std::string_view plugin_prefix = "plugin:";
    if (std::string_view(command).substr(0, plugin_prefix.size()) == plugin_prefix) {
        std::size_t bar = command.find('|', plugin_prefix.size());
        if (bar != std::string::npos) {
            auto plugin = config.plugins.find(
                command.substr(plugin_prefix.size(), bar - plugin_prefix.size()));
            if (plugin != config.plugins.end()) {
                handler = &plugin->second;
            }
        }
    } else if (config.app_handler) {
        handler = &config.app_handler;
    }
    bool handled = false;
    if (handler != nullptr && *handler) {
        try {
            handled = (*handler)(invocation);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "[Kezo] Command %s failed: %s\n", command.c_str(), error.what());
            invocation.responder.reject("Command " + command + " failed: " + error.what());
            return;
        } catch (...) {
            invocation.responder.reject("Command " + command + " failed");
            return;
        }
    }
    if (!handled && invocation.responder) {
        invocation.responder.reject(not_found_text(command));
    }
}

struct Holder {
    std::shared_ptr<BridgeState> state;
};

void free_holder(gpointer data, GClosure*) noexcept {
    delete static_cast<Holder*>(data);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) noexcept {
    try {
        static_cast<Holder*>(data)->state->receive(message, reply);
    } catch (...) {
        std::fprintf(stderr, "[Kezo] A page call could not be handled\n");
    }
    return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
    if (event != WEBKIT_LOAD_COMMITTED) {
        return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    static_cast<Holder*>(data)->state->committed_uri = uri != nullptr ? uri : "";
}

void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

}  // namespace

kezo::Status PageBridge::attach(WebKitWebView* web_view, PageBridgeConfig config) {
    if (web_view == nullptr) {
        return kezo::failure("the page bridge needs a web view");
    }
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(web_view);
    if (manager == nullptr) {
        return kezo::failure("the web view has no user-content manager");
    }
    // Calls are told apart by the manager that receives them, so a manager
    // shared by two web views would attribute one view's calls to the other.
    if (g_object_get_data(G_OBJECT(manager), "vessa-page-bridge") != nullptr) {
        return kezo::failure("the web view's user-content manager already serves a page bridge");
    }
    g_object_set_data(G_OBJECT(manager), "vessa-page-bridge", GINT_TO_POINTER(1));
    const std::string token = random_token();
    BridgeNames names{"vessa-bridge-" + token, "ipc_" + token, "vessa:" + random_token(),
                      config.window_label};

    auto state = std::make_shared<BridgeState>(web_view, std::move(config));
    const char* uri = webkit_web_view_get_uri(web_view);
    state->committed_uri = uri != nullptr ? uri : "";

    const std::string signal = "script-message-with-reply-received::" + names.handler;
    gulong message_handler =
        g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(&on_script_message),
                              new Holder{state}, &free_holder, GConnectFlags(0));
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            manager, names.handler.c_str(), names.world.c_str())) {
        g_signal_handler_disconnect(manager, message_handler);
        return kezo::failure("the page bridge could not register its message handler");
    }
    g_signal_connect_data(web_view, "load-changed", G_CALLBACK(&on_load_changed), new Holder{state},
                          &free_holder, GConnectFlags(0));

    add_script(manager, bridge_world_script(names), names.world.c_str());
    add_script(manager, bridge_page_script(names), nullptr);
    return kezo::success();
}

}  // namespace vessa
