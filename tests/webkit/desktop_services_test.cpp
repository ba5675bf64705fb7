// The notification and launcher-badge calls against a fake notification
// service on the private session bus that records what it receives.

#include "vessa/desktop_services.h"

#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace {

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

struct FakeDesktop {
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* node = nullptr;
    std::vector<guint> objects;
    std::vector<guint> names;
    int acquired = 0;
    bool markup = true;
    bool refuse = false;
    std::vector<Shown> notifications;
};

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
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &title, &body,
                      nullptr, nullptr, nullptr);
        fake->notifications.push_back({app, icon, title, body});
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
    }
}

void on_acquired(GDBusConnection*, const char*, gpointer data) {
    static_cast<FakeDesktop*>(data)->acquired += 1;
}

void spin_until(const std::function<bool()>& done) {
    gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    ASSERT_TRUE(done()) << "timed out";
}

class DesktopServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GError* error = nullptr;
        client_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        ASSERT_NE(client_, nullptr) << (error ? error->message : "");
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        ASSERT_NE(address, nullptr);
        fake_.connection = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
        ASSERT_NE(fake_.connection, nullptr) << (error ? error->message : "");
        fake_.node = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
        static const GDBusInterfaceVTable vtable = {&on_method, nullptr, nullptr, {}};
        fake_.objects.push_back(g_dbus_connection_register_object(
            fake_.connection, "/org/freedesktop/Notifications", fake_.node->interfaces[0], &vtable,
            &fake_, nullptr, nullptr));
        for (const char* name : {"org.freedesktop.Notifications", "org.freedesktop.FileManager1"}) {
            fake_.names.push_back(
                g_bus_own_name_on_connection(fake_.connection, name, G_BUS_NAME_OWNER_FLAGS_NONE,
                                             &on_acquired, nullptr, &fake_, nullptr));
        }
        spin_until([this] { return fake_.acquired == 2; });
    }

    void TearDown() override {
        for (guint name : fake_.names) {
            g_bus_unown_name(name);
        }
        for (guint object : fake_.objects) {
            g_dbus_connection_unregister_object(fake_.connection, object);
        }
        g_dbus_node_info_unref(fake_.node);
        g_dbus_connection_close_sync(fake_.connection, nullptr, nullptr);
        g_object_unref(fake_.connection);
        g_object_unref(client_);
    }

    kezo::Status notify(const vessa::DesktopNotification& notification) {
        std::optional<kezo::Status> outcome;
        vessa::show_desktop_notification(client_, notification,
                                         [&](kezo::Status status) { outcome = status; });
        spin_until([&] { return outcome.has_value(); });
        return outcome.value_or(kezo::failure("no answer"));
    }

    GDBusConnection* client_ = nullptr;
    FakeDesktop fake_;
};

TEST_F(DesktopServicesTest, NotificationsShowTitleBodyAndIconWithThePlainBody) {
    ASSERT_TRUE(notify({"ombel-hollen", "Hi", "a <b>bold</b> & more", "https://x/icon.png"}));
    ASSERT_EQ(fake_.notifications.size(), 1u);
    EXPECT_EQ(fake_.notifications[0].app_name, "ombel-hollen");
    EXPECT_EQ(fake_.notifications[0].title, "Hi");
    EXPECT_EQ(fake_.notifications[0].icon, "https://x/icon.png");
    EXPECT_EQ(fake_.notifications[0].body, "a &lt;b&gt;bold&lt;/b&gt; &amp; more");

    fake_.markup = false;
    ASSERT_TRUE(notify({"ombel-hollen", "Hi", "a <b>", ""}));
    EXPECT_EQ(fake_.notifications[1].body, "a <b>") << "shown as it came where markup is not read";
    EXPECT_EQ(fake_.notifications[1].icon, "");
}

TEST_F(DesktopServicesTest, ServiceFailuresComeBackAsText) {
    fake_.refuse = true;
    kezo::Status refused = notify({"ombel-hollen", "Hi", "", ""});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the desktop said no");

    for (guint name : fake_.names) {
        g_bus_unown_name(name);
    }
    fake_.names.clear();
    spin_until([this] {
        GVariant* owned = g_dbus_connection_call_sync(
            client_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", "org.freedesktop.Notifications"),
            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        gboolean has_owner = TRUE;
        if (owned != nullptr) {
            g_variant_get(owned, "(b)", &has_owner);
            g_variant_unref(owned);
        }
        return !has_owner;
    });
    fake_.refuse = false;
    kezo::Status missing = notify({"ombel-hollen", "Hi", "", ""});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("org.freedesktop.Notifications"), std::string::npos)
        << missing.error();
    EXPECT_TRUE(fake_.notifications.empty());
}

struct BadgeUpdate {
    std::string app_uri;
    std::int64_t count = -1;
    bool visible = false;
};

void on_badge(GDBusConnection*, const char*, const char*, const char*, const char*,
              GVariant* parameters, gpointer data) {
    const char* app_uri = nullptr;
    GVariant* properties = nullptr;
    g_variant_get(parameters, "(&s@a{sv})", &app_uri, &properties);
    BadgeUpdate update{app_uri};
    g_variant_lookup(properties, "count", "x", &update.count);
    gboolean visible = FALSE;
    g_variant_lookup(properties, "count-visible", "b", &visible);
    update.visible = visible;
    g_variant_unref(properties);
    static_cast<std::vector<BadgeUpdate>*>(data)->push_back(update);
}

TEST_F(DesktopServicesTest, TheLauncherBadgeShowsAndHidesTheCount) {
    std::vector<BadgeUpdate> updates;
    guint watch = g_dbus_connection_signal_subscribe(
        fake_.connection, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &on_badge, &updates, nullptr);
    // The subscription reaches the bus before the signals do.
    g_dbus_connection_call_sync(fake_.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_TRUE(vessa::set_launcher_badge(client_, "ombel-hollen.desktop", 12));
    ASSERT_TRUE(vessa::set_launcher_badge(client_, "ombel-hollen.desktop", std::nullopt));
    spin_until([&] { return updates.size() == 2; });
    EXPECT_EQ(updates[0].app_uri, "application://ombel-hollen.desktop");
    EXPECT_EQ(updates[0].count, 12);
    EXPECT_TRUE(updates[0].visible);
    EXPECT_FALSE(updates[1].visible);
    g_dbus_connection_signal_unsubscribe(fake_.connection, watch);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
