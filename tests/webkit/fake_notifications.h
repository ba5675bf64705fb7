/*
 * Serves the notification interface from a connection of its own and collects launcher badge
 * signals for tests to compare. start_fake_desktop exports the object, claims the bus name and
 * runs the main context until the name is held; from then on calls reach on_method only while a
 * test keeps that context running. The FakeDesktop passed in is the user data of both callbacks,
 * so it must stay at the same address until stop_fake_desktop has run. BadgeWatch is independent
 * of it and listens on a connection the caller supplies.
 */
#pragma once

// A fake org.freedesktop.Notifications on the private session bus that
// records what it receives.

#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace {

// GDBus checks incoming calls against this description and rejects unknown methods or wrong
// argument types before on_method runs. The argument list of Notify must therefore stay in step
// with the format string there.
const char* const INTROSPECTION = R"xml(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
  </interface>
</node>)xml";

struct Shown {
    std::string app_name;
    std::string icon;
    std::string title;
    std::string body;
};

// Both the fake's switches and its record: markup and refuse are read anew at each call, so a test
// can flip them between two notifications.
struct FakeDesktop {
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* node = nullptr;
    // Registration ids, meaningful only together with the connection, which has to be open when
    // they are given back.
    std::vector<guint> objects;
    std::vector<guint> names;
    int acquired = 0;
    bool markup = true;
    bool refuse = false;
    std::vector<Shown> notifications;
};

// Answers each declared method once, as a caller waits for a reply. Refusal is tested before the
// method name, so it covers both methods and leaves notifications unchanged.
void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* fake = static_cast<FakeDesktop*>(data);
    if (fake->refuse) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.example.Refused",
                                                   "the desktop said no");
        return;
    }
    if (g_strcmp0(method, "GetCapabilities") == 0) {
        const char* with[] = {"body", "body-markup", nullptr};
        const char* without[] = {"body", nullptr};
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(^as)", fake->markup ? with : without));
    } else if (g_strcmp0(method, "Notify") == 0) {
        const char *app, *icon, *title, *body;
        guint32 replaces;
        // The & forms borrow pointers into parameters, which is enough because push_back copies
        // them into strings. The null pointers skip the actions, hints and timeout.
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &title, &body,
                      nullptr, nullptr, nullptr);
        fake->notifications.push_back({app, icon, title, body});
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
    }
}

void on_acquired(GDBusConnection*, const char*, gpointer data) {
    static_cast<FakeDesktop*>(data)->acquired += 1;
}

// Blocks in the main context between checks, so done() is asked again after each dispatch. The
// closing assertion asks once more, and a failure there returns from this function only, not from
// the test that called it.
void wait_for(const std::function<bool()>& done) {
    gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    ASSERT_TRUE(done()) << "timed out";
}

// Owns the name on a connection of its own, as a separate service would.
void start_fake_desktop(FakeDesktop& fake) {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_NE(address, nullptr) << (error ? error->message : "");
    // A private connection, unlike the shared one from g_bus_get, can be closed without touching
    // the code under test. The message bus flag makes GDBus say Hello, without which the bus would
    // give it no name.
    fake.connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    ASSERT_NE(fake.connection, nullptr) << (error ? error->message : "");
    fake.node = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
    static const GDBusInterfaceVTable vtable = {&on_method, nullptr, nullptr, {}};
    // The object is exported before the name is claimed, so a client that sees the name never
    // finds the path empty.
    fake.objects.push_back(g_dbus_connection_register_object(
        fake.connection, "/org/freedesktop/Notifications", fake.node->interfaces[0], &vtable, &fake,
        nullptr, nullptr));
    fake.names.push_back(g_bus_own_name_on_connection(
        fake.connection, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, &on_acquired,
        nullptr, &fake, nullptr));
    wait_for([&fake] { return fake.acquired == 1; });
}

// Gives up the name first and the connection last, since names and objects belong to it. The null
// checks let it follow a start that failed halfway.
void stop_fake_desktop(FakeDesktop& fake) {
    for (guint name : fake.names) {
        g_bus_unown_name(name);
    }
    for (guint object : fake.objects) {
        g_dbus_connection_unregister_object(fake.connection, object);
    }
    if (fake.node != nullptr) {
        g_dbus_node_info_unref(fake.node);
    }
    if (fake.connection != nullptr) {
        g_dbus_connection_close_sync(fake.connection, nullptr, nullptr);
        g_object_unref(fake.connection);
    }
}

// One launcher-entry "Update" signal as the desktop sees it.
struct BadgeUpdate {
    std::string app_uri;
    // Stays -1 when the signal carries no count, which keeps a missing count apart from a count of
    // 0.
    gint64 count = -1;
    bool visible = false;
};

// Signal handler that appends each update to a std::vector<BadgeUpdate>.
inline void on_badge(GDBusConnection*, const char*, const char*, const char*, const char*,
                     GVariant* parameters, gpointer data) {
    const char* app_uri = nullptr;
    GVariant* properties = nullptr;
    g_variant_get(parameters, "(&s@a{sv})", &app_uri, &properties);
    BadgeUpdate update{app_uri};
    // A lookup that finds no such key, or another type, leaves its target alone, so the defaults
    // of BadgeUpdate survive.
    g_variant_lookup(properties, "count", "x", &update.count);
    // GLib writes an int-sized gboolean, so it needs a local of that type rather than the address
    // of a bool.
    gboolean visible = FALSE;
    g_variant_lookup(properties, "count-visible", "b", &visible);
    update.visible = visible;
    g_variant_unref(properties);
    static_cast<std::vector<BadgeUpdate>*>(data)->push_back(update);
}

// Records the launcher-entry updates that reach the bus while it lives.
class BadgeWatch {
  public:
    // The handler is given the address of updates, and a null sender accepts the signal from any
    // connection. Updates are appended only while the main context runs.
    explicit BadgeWatch(GDBusConnection* connection) : connection_(connection) {
        id_ = g_dbus_connection_signal_subscribe(
            connection, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &on_badge, &updates, nullptr);
        // The subscription reaches the bus before the signals do.
        g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    }
    // A copy would unsubscribe the same id a second time, while the handler went on filling the
    // first object's vector.
    BadgeWatch(const BadgeWatch&) = delete;
    BadgeWatch& operator=(const BadgeWatch&) = delete;
    ~BadgeWatch() { g_dbus_connection_signal_unsubscribe(connection_, id_); }

    std::vector<BadgeUpdate> updates;

  private:
    // Borrowed without a reference: the connection must outlive the watch.
    GDBusConnection* connection_;
    guint id_ = 0;
};

}  // namespace
