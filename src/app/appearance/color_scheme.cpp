/*
 * Sets the application's theme from the desktop portal's color-scheme setting and keeps it in
 * step. A chain of asynchronous bus calls runs in a fixed order: session bus, portal proxy, match
 * rule, signal subscription, first read. Each step stores its result in the listener and starts
 * the next with a heap-held weak pointer, so a late answer cannot reach a destroyed listener. The
 * state decides whether an answer still counts, and failures, a closed bus and exit all end in
 * stop(). Values go from variant to number to theme change in functions that need no bus.
 */
#include "app/appearance/color_scheme.h"

#include <cstdio>
#include <string>
#include <utility>

#include "vessa/guarded.h"

namespace kezo {

namespace {

const char kPortalName[] = "org.freedesktop.portal.Desktop";
const char kPortalPath[] = "/org/freedesktop/portal/desktop";
const char kSettingsInterface[] = "org.freedesktop.portal.Settings";
// Used both to narrow what the bus delivers and to check each signal that arrives, so the two
// cannot drift apart.
const char kNamespace[] = "org.freedesktop.appearance";
const char kKey[] = "color-scheme";

using WeakListener = std::weak_ptr<ColorSchemeListener>;

void report_unavailable(const std::string& reason) {
    std::fprintf(stderr, "[Kezo] Desktop color scheme is unavailable: %s\n", reason.c_str());
}

// Covers a step that yields no value and sets no error either.
std::string message_of(const GError* error) {
    return error != nullptr ? error->message : "unknown error";
}

// Cancelling is how stop() ends pending calls, so go_on treats such an error as expected and
// reports nothing.
bool is_cancelled(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Callbacks carry a single pointer, so the weak pointer lives on the heap. This frees the one held
// by the signal subscription, which serves many calls and ends with the subscription.
void free_weak_listener(gpointer data) noexcept {
    delete static_cast<WeakListener*>(data);
}

// The same for a signal handler, whose destroy function is passed the closure as well.
void free_weak_listener_closure(gpointer data, GClosure*) noexcept {
    free_weak_listener(data);
}

// The listener an asynchronous step belongs to, while it still wants the
// answer. Takes over `data`.
std::shared_ptr<ColorSchemeListener> take_listener(gpointer data) {
    // Owned from the first line, so each way out frees it. This fits callbacks that run exactly
    // once.
    std::unique_ptr<WeakListener> weak(static_cast<WeakListener*>(data));
    std::shared_ptr<ColorSchemeListener> listener = weak->lock();
    // An answer that comes after stop(), or once the first value has been taken, is dropped here.
    if (!listener || listener->state() != ColorSchemeListener::State::Starting) {
        return nullptr;
    }
    return listener;
}

struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// One answer of the bus for a listener still starting: `finish` collects it
// into a holder and `next` goes on with it; a failed answer goes to
// `failed`. Nothing goes on for a listener that is gone or stopped, or for a
// call that was cancelled.
template <typename Held, typename Finish, typename Next, typename Failed>
void go_on(gpointer data, Finish finish, Next next, Failed failed) noexcept {
    vessa::guarded("Following the colour scheme", [&] {
        g_autoptr(GError) error = nullptr;
        // The result is collected before anything is checked, so a bus, proxy or reply that nobody
        // wants any more is still released, by its holder.
        Held value = finish(&error);
        std::shared_ptr<ColorSchemeListener> self = take_listener(data);
        if (!self || is_cancelled(error)) {
            return;
        }
        // `failed` decides what a failure means: most steps give up, but a failed "ReadOne" goes
        // on to "Read".
        if (!value) {
            failed(*self, message_of(error));
            return;
        }
        next(*self, std::move(value));
    });
}

}  // namespace

// The steps of the listener, each a callback of the bus, in the order they run.
class ColorSchemeListener::Steps {
  public:
    // Gives the private member the shape go_on expects of its `failed` argument.
    static void give_up(ColorSchemeListener& self, const std::string& reason) {
        self.give_up(reason);
    }

    static void bus_ready(GObject*, GAsyncResult* result, gpointer data) noexcept {
        using Bus = vessa::GObjectPtr<GDBusConnection>;
        go_on<Bus>(
            data, [result](GError** error) { return Bus::adopt(g_bus_get_finish(result, error)); },
            [](ColorSchemeListener& self, Bus bus) {
                // Stored before the next call goes out, because the later steps take the
                // connection from the listener.
                self.bus_ = std::move(bus);
                // The proxy serves only for method calls and for the name of the portal's current
                // owner. It loads no properties and connects no signals, since the subscription is
                // made separately in match_added.
                g_dbus_proxy_new(
                    self.bus_.get(),
                    static_cast<GDBusProxyFlags>(G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES |
                                                 G_DBUS_PROXY_FLAGS_DO_NOT_CONNECT_SIGNALS),
                    nullptr, kPortalName, kPortalPath, kSettingsInterface, self.cancellable_.get(),
                    &Steps::proxy_ready, new WeakListener(self.weak_from_this()));
            },
            &Steps::give_up);
    }

    static void proxy_ready(GObject*, GAsyncResult* result, gpointer data) noexcept {
        using Proxy = vessa::GObjectPtr<GDBusProxy>;
        go_on<Proxy>(
            data,
            [result](GError** error) {
                return Proxy::adopt(g_dbus_proxy_new_finish(result, error));
            },
            [](ColorSchemeListener& self, Proxy proxy) {
                self.proxy_ = std::move(proxy);
                // The two arguments at the end limit the rule to this one setting, so the bus does
                // not wake the program for changes to fonts or other settings.
                std::string rule = std::string("type='signal',sender='") + kPortalName +
                                   "',path='" + kPortalPath + "',interface='" + kSettingsInterface +
                                   "',member='SettingChanged',arg0='" + kNamespace + "',arg1='" +
                                   kKey + "'";
                // The rule is added by an explicit call so that its answer can be awaited. Only
                // then is it certain that the bus forwards changes, and the first read may go out.
                g_dbus_connection_call(
                    self.bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus", "AddMatch", g_variant_new("(s)", rule.c_str()), nullptr,
                    G_DBUS_CALL_FLAGS_NONE, -1, self.cancellable_.get(), &Steps::match_added,
                    new WeakListener(self.weak_from_this()));
            },
            &Steps::give_up);
    }

    // Subscribed before the first read, so no change in between is missed.
    static void match_added(GObject* source, GAsyncResult* result, gpointer data) noexcept {
        go_on<Variant>(
            data,
            [source, result](GError** error) {
                return Variant(
                    g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error));
            },
            [](ColorSchemeListener& self, Variant) {
                // NO_MATCH_RULE, because the rule is already in place. The sender is left open
                // here, so changed() has to compare it with the portal's owner. The namespace is
                // filtered here, the key only in changed().
                self.subscription_ = g_dbus_connection_signal_subscribe(
                    self.bus_.get(), nullptr, kSettingsInterface, "SettingChanged", kPortalPath,
                    kNamespace, G_DBUS_SIGNAL_FLAGS_NO_MATCH_RULE, &Steps::setting_changed,
                    new WeakListener(self.weak_from_this()), &free_weak_listener);
                // The handler gets a weak pointer of its own, freed when the handler is
                // disconnected.
                self.closed_handler_ = g_signal_connect_data(
                    self.bus_.get(), "closed", G_CALLBACK(&Steps::bus_closed),
                    new WeakListener(self.weak_from_this()), &free_weak_listener_closure,
                    static_cast<GConnectFlags>(0));
                read(self, "ReadOne", &Steps::read_one_answered);
            },
            &Steps::give_up);
    }

    // Shared by both read methods, which take the same arguments. Each call allocates a new weak
    // pointer, which take_listener frees in the answer.
    static void read(ColorSchemeListener& self, const char* method, GAsyncReadyCallback done) {
        g_dbus_proxy_call(self.proxy_.get(), method, g_variant_new("(ss)", kNamespace, kKey),
                          G_DBUS_CALL_FLAGS_NONE, -1, self.cancellable_.get(), done,
                          new WeakListener(self.weak_from_this()));
    }

    static Variant read_reply(GObject* source, GAsyncResult* result, GError** error) {
        return Variant(g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, error));
    }

    static void first_value(ColorSchemeListener& self, Variant reply) {
        self.first_value(reply.get());
    }

    // Portals without "ReadOne" answer the older "Read".
    static void read_one_answered(GObject* source, GAsyncResult* result, gpointer data) noexcept {
        go_on<Variant>(
            data, [source, result](GError** error) { return read_reply(source, result, error); },
            &Steps::first_value,
            [](ColorSchemeListener& self, const std::string&) {
                // Any failure of "ReadOne" leads here and its reason is dropped. The state is
                // still Starting, so the second answer passes the same checks, and only its
                // failure gives up.
                read(self, "Read", &Steps::read_answered);
            });
    }

    static void read_answered(GObject* source, GAsyncResult* result, gpointer data) noexcept {
        go_on<Variant>(
            data, [source, result](GError** error) { return read_reply(source, result, error); },
            &Steps::first_value, &Steps::give_up);
    }

    static void setting_changed(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                const gchar*, GVariant* parameters, gpointer data) noexcept {
        vessa::guarded("Following the colour scheme", [&] {
            // A change before the first answer came is applied as it comes:
            // the portal's messages arrive in the order it sent them.
            std::shared_ptr<ColorSchemeListener> self = static_cast<WeakListener*>(data)->lock();
            // The weak pointer is only borrowed, since the next signal needs it again. Both
            // Starting and Listening are accepted, unlike in take_listener.
            if (self && self->state_ != State::Stopped) {
                self->changed(sender, parameters);
            }
        });
    }

    static void bus_closed(GDBusConnection*, gboolean, GError*, gpointer data) noexcept {
        vessa::guarded("Following the colour scheme", [&] {
            // The strong pointer keeps the listener alive while stop() disconnects this very
            // handler.
            if (std::shared_ptr<ColorSchemeListener> self =
                    static_cast<WeakListener*>(data)->lock()) {
                self->stop();
            }
        });
    }
};

// Makes no call yet: the steps need weak_from_this(), which works only once a shared_ptr owns the
// object.
ColorSchemeListener::ColorSchemeListener(vessa::App& app)
    : app_(app), cancellable_(vessa::GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {}

// By now the weak pointers have expired, so callbacks still on their way find no listener.
ColorSchemeListener::~ColorSchemeListener() {
    stop();
}

void ColorSchemeListener::start() {
    // Only the first call has an effect. A stopped listener cannot start again, as its cancellable
    // stays cancelled.
    if (state_ != State::Idle) {
        return;
    }
    state_ = State::Starting;
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &Steps::bus_ready,
              new WeakListener(weak_from_this()));
}

void ColorSchemeListener::stop() {
    // Set first, so that whatever the lines below set off already sees a stopped listener.
    state_ = State::Stopped;
    g_cancellable_cancel(cancellable_.get());
    // A number other than 0 exists only after match_added, when bus_ is set. Swapping in 0 makes a
    // second stop(), such as one at exit and one in the destructor, harmless.
    if (subscription_ != 0) {
        g_dbus_connection_signal_unsubscribe(bus_.get(), std::exchange(subscription_, 0));
    }
    if (closed_handler_ != 0) {
        g_signal_handler_disconnect(bus_.get(), std::exchange(closed_handler_, 0));
    }
}

void ColorSchemeListener::give_up(const std::string& reason) {
    report_unavailable(reason);
    stop();
}

void ColorSchemeListener::first_value(GVariant* reply) {
    // Set even when the reply turns out to have another shape, so later changes are still
    // followed.
    state_ = State::Listening;
    if (!g_variant_is_of_type(reply, G_VARIANT_TYPE("(v)"))) {
        return;
    }
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // "ReadOne" leaves the number in `value`, while "Read" leaves one more variant around it.
    // color_scheme_value accepts both.
    apply_color_scheme(app_, color_scheme_value(value), true);
}

void ColorSchemeListener::changed(const gchar* sender, GVariant* parameters) {
    // Only the portal itself speaks for the desktop.
    g_autofree gchar* owner = g_dbus_proxy_get_name_owner(proxy_.get());
    // Signals carry the sender's unique bus name, such as ":1.42", so the comparison is with the
    // owner of the portal's name and not with the name itself. Without an owner the signal is
    // ignored.
    if (owner == nullptr || g_strcmp0(owner, sender) != 0) {
        return;
    }
    // The type is checked before unpacking, because g_variant_get requires a matching format. An
    // odd body ends the listening for good.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
        give_up(std::string("unexpected SettingChanged body ") +
                g_variant_get_type_string(parameters));
        return;
    }
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    g_autoptr(GVariant) value = nullptr;
    // The two strings point into `parameters` and are valid only during this call. The value is a
    // reference of its own, released on return.
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    if (g_strcmp0(name_space, kNamespace) == 0 && g_strcmp0(key, kKey) == 0) {
        apply_color_scheme(app_, color_scheme_value(value), false);
    }
}

// Unwraps at most one level: a plain number 1 and a variant holding 1 both give 1. Two nested
// variants, a string or null give no value.
std::optional<std::uint32_t> color_scheme_value(GVariant* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        return g_variant_get_uint32(value);
    }
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        g_autoptr(GVariant) inner = g_variant_get_variant(value);
        if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
            return g_variant_get_uint32(inner);
        }
    }
    return std::nullopt;
}

// 1 gives dark and 2 gives light. For 0 the result depends on the moment: {false, none} at the
// first read, {true, none} later, which clears a theme set earlier. A missing or unknown value
// changes nothing.
ThemeChange color_scheme_theme(std::optional<std::uint32_t> value, bool initial) {
    if (!value) {
        return {};
    }
    switch (*value) {
        case 1:
            return {true, vessa::Theme::Dark};
        case 2:
            return {true, vessa::Theme::Light};
        case 0:
            // At start "no preference" leaves the start-up theme alone.
            return {!initial, std::nullopt};
        default:
            return {};
    }
}

void apply_color_scheme(vessa::App& app, std::optional<std::uint32_t> value, bool initial) {
    ThemeChange change = color_scheme_theme(value, initial);
    // An empty theme with `change` set is a real request to follow the desktop, so the flag is
    // tested and not the theme.
    if (change.change) {
        app.set_theme(change.theme);
    }
}

std::shared_ptr<ColorSchemeListener> start_color_scheme_listener(vessa::App& app) {
    auto listener = std::make_shared<ColorSchemeListener>(app);
    app.manage(listener);
    // Holds the listener weakly, so this callback does not keep alive one that the application has
    // already let go.
    app.add_exit_listener([weak = WeakListener(listener)](vessa::App&) {
        if (std::shared_ptr<ColorSchemeListener> running = weak.lock()) {
            running->stop();
        }
    });
    // Comes last, when the shared_ptr exists and the stop at exit is registered.
    listener->start();
    return listener;
}

}  // namespace kezo
