#include "app/appearance/color_scheme.h"

#include <cstdio>
#include <string>

#include <gio/gio.h>

namespace kezo {

namespace {

const char kPortalName[] = "org.freedesktop.portal.Desktop";
const char kPortalPath[] = "/org/freedesktop/portal/desktop";
const char kSettingsInterface[] = "org.freedesktop.portal.Settings";
const char kNamespace[] = "org.freedesktop.appearance";
const char kKey[] = "color-scheme";

struct Listener {
    vessa::App* app = nullptr;
    GMainLoop* loop = nullptr;
    GDBusProxy* proxy = nullptr;
};

void report_unavailable(const std::string& reason) {
    std::fprintf(stderr, "[Kezo] Desktop color scheme is unavailable: %s\n", reason.c_str());
}

std::string take_message(GError* error) {
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

void on_setting_changed(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                        const gchar*, GVariant* parameters, gpointer data) noexcept {
    auto* listener = static_cast<Listener*>(data);
    // Only the portal itself speaks for the desktop.
    gchar* owner = g_dbus_proxy_get_name_owner(listener->proxy);
    bool from_portal = owner != nullptr && g_strcmp0(owner, sender) == 0;
    g_free(owner);
    if (!from_portal) {
        return;
    }
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
        report_unavailable(std::string("unexpected SettingChanged body ") +
                           g_variant_get_type_string(parameters));
        g_main_loop_quit(listener->loop);
        return;
    }
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    if (g_strcmp0(name_space, kNamespace) == 0 && g_strcmp0(key, kKey) == 0) {
        apply_color_scheme(*listener->app, color_scheme_value(value), false);
    }
    g_variant_unref(value);
}

void on_bus_closed(GDBusConnection*, gboolean, GError*, gpointer data) noexcept {
    g_main_loop_quit(static_cast<Listener*>(data)->loop);
}

// The reply's value, by "ReadOne" or else the older "Read".
GVariant* read_setting(GDBusProxy* proxy, GError** error) {
    GVariant* reply =
        g_dbus_proxy_call_sync(proxy, "ReadOne", g_variant_new("(ss)", kNamespace, kKey),
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr) {
        reply = g_dbus_proxy_call_sync(proxy, "Read", g_variant_new("(ss)", kNamespace, kKey),
                                       G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error);
    }
    return reply;
}

void listen(vessa::App& app, GMainContext* context) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        report_unavailable(take_message(error));
        return;
    }
    GDBusProxy* proxy = g_dbus_proxy_new_sync(
        bus,
        static_cast<GDBusProxyFlags>(G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES |
                                     G_DBUS_PROXY_FLAGS_DO_NOT_CONNECT_SIGNALS),
        nullptr, kPortalName, kPortalPath, kSettingsInterface, nullptr, &error);
    if (proxy == nullptr) {
        report_unavailable(take_message(error));
        g_object_unref(bus);
        return;
    }
    std::string rule = std::string("type='signal',sender='") + kPortalName + "',path='" +
                       kPortalPath + "',interface='" + kSettingsInterface +
                       "',member='SettingChanged',arg0='" + kNamespace + "',arg1='" + kKey + "'";
    GVariant* added = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
        g_variant_new("(s)", rule.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (added == nullptr) {
        report_unavailable(take_message(error));
        g_object_unref(proxy);
        g_object_unref(bus);
        return;
    }
    g_variant_unref(added);

    Listener listener{&app, g_main_loop_new(context, FALSE), proxy};
    guint subscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, kSettingsInterface, "SettingChanged", kPortalPath, kNamespace,
        G_DBUS_SIGNAL_FLAGS_NO_MATCH_RULE, &on_setting_changed, &listener, nullptr);
    gulong closed = g_signal_connect(bus, "closed", G_CALLBACK(&on_bus_closed), &listener);

    GVariant* reply = read_setting(proxy, &error);
    if (reply == nullptr) {
        report_unavailable(take_message(error));
    } else {
        if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(v)"))) {
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            apply_color_scheme(app, color_scheme_value(value), true);
            g_variant_unref(value);
        }
        g_variant_unref(reply);
        g_main_loop_run(listener.loop);
    }

    g_signal_handler_disconnect(bus, closed);
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_main_loop_unref(listener.loop);
    g_object_unref(proxy);
    g_object_unref(bus);
}

gpointer listener_thread(gpointer data) noexcept {
    watch_desktop_color_scheme(*static_cast<vessa::App*>(data));
    return nullptr;
}

}  // namespace

std::optional<std::uint32_t> color_scheme_value(GVariant* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        return g_variant_get_uint32(value);
    }
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        std::optional<std::uint32_t> result;
        if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
            result = g_variant_get_uint32(inner);
        }
        g_variant_unref(inner);
        return result;
    }
    return std::nullopt;
}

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
    if (change.change) {
        app.set_theme(change.theme);
    }
}

void watch_desktop_color_scheme(vessa::App& app) {
    // Signals for this thread arrive on a main context of its own.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    listen(app, context);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

void start_color_scheme_listener(vessa::App& app) {
    GError* error = nullptr;
    GThread* thread = g_thread_try_new("kezo-color-scheme", &listener_thread, &app, &error);
    if (thread == nullptr) {
        std::fprintf(stderr, "[Kezo] Failed to start the color scheme listener: %s\n",
                     take_message(error).c_str());
        return;
    }
    g_thread_unref(thread);
}

}  // namespace kezo
