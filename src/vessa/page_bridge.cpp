/*
 * Carries command calls from a web view's pages to C++ handlers and the answers back.
 * PageBridge::attach creates a BridgeState for the view, enters it in the application's directory
 * under a random key, connects the signals and adds the scripts. A message goes through
 * receive_call, which finds the state by its key, then BridgeState::receive, which checks
 * permission against the committed address, then dispatch, which picks a handler. The answer
 * returns through a Responder as a JSON envelope. The web view's signal closure holds the state;
 * the directory refers to it weakly.
 */
#include "vessa/page_bridge.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "vessa/guarded.h"
#include "vessa/log.h"
#include "vessa/page_bridge_scripts.h"
#include "vessa/page_call.h"

namespace vessa {

namespace {

// Sixteen random bytes become 32 lowercase hex digits, high half first: the byte 0xAF adds "a",
// then "f". A short or interrupted read goes on from where it stopped.
std::string random_token() {
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            // Without unguessable names the bridge cannot be private: stop.
            log_line("Could not read random bytes for the page bridge: %s", g_strerror(errno));
            std::abort();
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

// The first two names share one token and the third draws its own. The label differs by window, so
// attach sets it on its own copy.
BridgeNames fresh_names() {
    const std::string token = random_token();
    return BridgeNames{"vessa-bridge-" + token, "ipc_" + token, "vessa:" + random_token(), ""};
}

struct BridgeState;

}  // namespace

class PageBridgeDirectory {
  public:
    // Every bridge of the application speaks the same names (see BridgeNames).
    const BridgeNames names = fresh_names();
    // Weak, so an entry does not keep its bridge alive. A BridgeState holds the directory
    // strongly, so this map still exists when the state's destructor erases its entry.
    std::map<std::string, std::weak_ptr<BridgeState>> bridges_by_key;
};

std::shared_ptr<PageBridgeDirectory> make_page_bridge_directory() {
    return std::make_shared<PageBridgeDirectory>();
}

namespace {

using ReplyRef = std::shared_ptr<WebKitScriptMessageReply>;

ReplyRef retain_reply(WebKitScriptMessageReply* reply) {
    return ReplyRef(webkit_script_message_reply_ref(reply), &webkit_script_message_reply_unref);
}

// A success for id 7 dumps as {"id":7,"ok":true,"value":"x"}; a failure has "error" in place of
// "value". The replace handler swaps invalid UTF-8 for U+FFFD, where the default one would throw
// and the answer would be lost.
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
        : config(std::move(config)), view(view), key(random_token()) {}
    ~BridgeState() { config.directory->bridges_by_key.erase(key); }

    PageBridgeConfig config;
    // Weak because the view owns this state through its signal closure; a strong reference would
    // form a cycle that frees neither.
    WeakRef<WebKitWebView> view;
    // Handed only to the private world of this web view's pages: a call that
    // carries it comes from this web view, whichever manager received it.
    const std::string key;
    // The main frame's committed address: the origin every call is checked by.
    std::string committed_uri;
    // The manager this view's pages actually post to (a page opened by
    // another page posts to its opener's), kept while this view lives.
    GObjectPtr<WebKitUserContentManager> posting_manager;

    void receive(nlohmann::json call, const ReplyRef& reply, JSCContext* context);
    void dispatch(Invocation& invocation);
    void hand_out_key(WebKitWebView* web_view) const;
};

void BridgeState::hand_out_key(WebKitWebView* web_view) const {
    const std::string script = bridge_key_script(key, config.window_label);
    webkit_web_view_evaluate_javascript(web_view, script.c_str(), -1,
                                        config.directory->names.world.c_str(), nullptr, nullptr,
                                        nullptr, nullptr);
}

// A call from any page of the application's web views: the key names the web view.
void receive_call(PageBridgeDirectory& directory, WebKitUserContentManager* manager,
                  JSCValue* message, WebKitScriptMessageReply* raw_reply) {
    // The signal only lends the reply and the message, but a handler may answer long after it
    // returns, so reply and context each get a reference of their own.
    ReplyRef reply = retain_reply(raw_reply);
    GObjectPtr<JSCContext> context = GObjectPtr<JSCContext>::retain(jsc_value_get_context(message));

    // The envelope holds two strings and the call, escaped: twice its size at most.
    std::string refusal = "malformed command call";
    nlohmann::json envelope_in;
    if (jsc_value_is_string(message)) {
        g_autofree gchar* text = jsc_value_to_string(message);
        std::string_view view(text);
        if (view.size() > 2 * kMaxCallBytes + 1024) {
            refusal = call_too_large_text();
        } else {
            // With exceptions off, bad JSON gives a discarded value, which is not an object, so
            // the tests below end in the "malformed command call" refusal.
            envelope_in = nlohmann::json::parse(view, nullptr, false);
        }
    }
    nlohmann::json call;
    std::shared_ptr<BridgeState> state;
    if (envelope_in.is_object() && envelope_in.contains("key") && envelope_in["key"].is_string() &&
        envelope_in.contains("call") && envelope_in["call"].is_string()) {
        Result<nlohmann::json> parsed =
            parse_page_call(envelope_in["call"].get_ref<const std::string&>());
        if (parsed) {
            call = std::move(parsed).value();
        } else {
            refusal = parsed.error();
        }
        // An unknown key or an expired bridge leaves `state` empty. That is answered only after
        // the id has been checked, so the refusal can go out under the call's own id.
        auto found = directory.bridges_by_key.find(envelope_in["key"].get<std::string>());
        if (found != directory.bridges_by_key.end()) {
            state = found->second.lock();
        }
    }
    // Without a readable id the private world answers under the id it read.
    if (!call.is_object() || !call.contains("id") || !call["id"].is_number_integer() ||
        !call.contains("cmd") || !call["cmd"].is_string()) {
        answer_now(reply, context.get(), envelope(nullptr, false, refusal));
        return;
    }
    if (!state) {
        answer_now(reply, context.get(),
                   envelope(call["id"], false, not_found_text(call["cmd"].get<std::string>())));
        return;
    }
    if (!state->posting_manager) {
        state->posting_manager = GObjectPtr<WebKitUserContentManager>::retain(manager);
    }
    state->receive(std::move(call), reply, context.get());
}

// Expects an integer id and a string cmd, which receive_call has checked. The view, then the
// permission, must be settled before a handler sees the call.
void BridgeState::receive(nlohmann::json call, const ReplyRef& reply, JSCContext* raw_context) {
    GObjectPtr<JSCContext> context = GObjectPtr<JSCContext>::retain(raw_context);
    nlohmann::json id = call["id"];
    std::string command = call["cmd"].get<std::string>();

    GObjectPtr<WebKitWebView> web_view = view.get();
    if (!web_view) {
        answer_now(reply, context.get(), envelope(id, false, not_found_text(command)));
        return;
    }

    // The closure owns the reply, the context and the id, so the answer can still be sent after
    // this function has returned. From here on a forgotten path still answers, since a dropped
    // Responder rejects.
    Responder responder(command, [reply, context, id](bool ok, nlohmann::json payload) {
        answer_now(reply, context.get(), envelope(id, ok, payload));
    });

    CallOrigin origin = call_origin_of(committed_uri);
    const PermissionTables* tables = config.permissions.get();
    // Missing tables count as no permission: the call is refused just as when check finds no
    // match.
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

// For "plugin:store|get" the bar is at 12, so substr(7, 5) yields the plug-in name "store". A
// "plugin:" command never falls back to the application's handler; without a bar or a known
// plug-in it is answered as not found.
void BridgeState::dispatch(Invocation& invocation) {
    // A copy, since the handler gets the invocation by reference and may move its strings out,
    // while the messages below still need the name.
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
            log_line("Command %s failed: %s", command.c_str(), error.what());
            // Does nothing if the handler had already answered before it threw.
            invocation.responder.reject("Command " + command + " failed: " + error.what());
            return;
        } catch (...) {
            invocation.responder.reject("Command " + command + " failed");
            return;
        }
    }
    // The responder is empty once the handler has answered or moved it elsewhere. If the handler
    // returns true without doing either, the Responder's destructor rejects the call when the
    // invocation goes.
    if (!handled && invocation.responder) {
        invocation.responder.reject(not_found_text(command));
    }
}

// Keeps a strong reference to the state inside a C signal closure; GLib calls free_holder when the
// closure goes, at the latest with the web view.
struct Holder {
    std::shared_ptr<BridgeState> state;
};

void free_holder(gpointer data, GClosure*) noexcept {
    delete static_cast<Holder*>(data);
}

using DirectoryRef = std::shared_ptr<PageBridgeDirectory>;

void free_directory_ref(gpointer data, GClosure*) noexcept {
    delete static_cast<DirectoryRef*>(data);
}

gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer directory) noexcept {
    guarded("A page call", [&] {
        receive_call(**static_cast<DirectoryRef*>(directory), manager, message, reply);
    });
    // Tells WebKit that the reply is taken care of, now or later through the retained reference.
    return TRUE;
}

// Other load events are skipped, since it is on commit that the view's address becomes the new
// document's. The address is stored before the key goes out, so a call that the new document makes
// with it is checked against the right origin.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
    if (event != WEBKIT_LOAD_COMMITTED) {
        return;
    }
    guarded("Following a page load", [&] {
        const char* uri = webkit_web_view_get_uri(view);
        BridgeState& state = *static_cast<Holder*>(data)->state;
        state.committed_uri = uri != nullptr ? uri : "";
        // The new document's private world learns which web view it is in.
        state.hand_out_key(view);
    });
}

// A null world means the page's own one. Both forms run at document start, before the page's
// scripts, and in the top frame only, so child frames do not get these scripts.
void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
    g_autoptr(WebKitUserScript) script =
        world == nullptr
            ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
}

}  // namespace

Status PageBridge::attach(WebKitWebView* web_view, PageBridgeConfig config) {
    if (web_view == nullptr) {
        return failure("the page bridge needs a web view");
    }
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(web_view);
    if (manager == nullptr) {
        return failure("the web view has no user-content manager");
    }
    // Calls are told apart by the manager that receives them, so a manager
    // shared by two web views would attribute one view's calls to the other.
    if (g_object_get_data(G_OBJECT(manager), "vessa-page-bridge") != nullptr) {
        return failure("the web view's user-content manager already serves a page bridge");
    }
    if (!config.directory) {
        return failure("the page bridge needs its application's directory");
    }
    g_object_set_data(G_OBJECT(manager), "vessa-page-bridge", GINT_TO_POINTER(1));
    BridgeNames names = config.directory->names;
    names.label = config.window_label;

    auto state = std::make_shared<BridgeState>(web_view, std::move(config));
    // The view may already show a page, whose commit on_load_changed was not yet connected to see.
    const char* uri = webkit_web_view_get_uri(web_view);
    state->committed_uri = uri != nullptr ? uri : "";
    state->config.directory->bridges_by_key[state->key] = state;

    const std::string signal = "script-message-with-reply-received::" + names.handler;
    // Connected before the handler is registered, so no message can arrive unheard. The closure
    // gets its own reference to the directory, which on_script_message reads.
    gulong message_handler = g_signal_connect_data(
        manager, signal.c_str(), G_CALLBACK(&on_script_message),
        new DirectoryRef(state->config.directory), &free_directory_ref, GConnectFlags(0));
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            manager, names.handler.c_str(), names.world.c_str())) {
        // Disconnecting frees the DirectoryRef through its destroy notify; the state goes on
        // return, and its destructor takes its entry out of the map.
        g_signal_handler_disconnect(manager, message_handler);
        return failure("the page bridge could not register its message handler");
    }
    // The web view owns the bridge: its calls are answered while it lives.
    g_signal_connect_data(web_view, "load-changed", G_CALLBACK(&on_load_changed), new Holder{state},
                          &free_holder, GConnectFlags(0));

    add_script(manager, bridge_world_script(names), names.world.c_str());
    add_script(manager, bridge_page_script(names), nullptr);
    return success();
}

}  // namespace vessa
