// The notification and launcher-badge calls against a fake notification
// service on the private session bus that records what it receives.

#include "vessa/desktop_services.h"

#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "fake_notifications.h"

namespace {

// Each test gets its own FakeDesktop and a client connection; the calls under test go out on
// client_, and the fake records them in fake_ for the test to compare.
class DesktopServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GError* error = nullptr;
        client_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        ASSERT_NE(client_, nullptr) << (error ? error->message : "");
        start_fake_desktop(fake_);
    }

    void TearDown() override {
        stop_fake_desktop(fake_);
        g_object_unref(client_);
    }

    // Turns the asynchronous call into a blocking one: the callback fills outcome while wait_for
    // runs, and a wait that ends without an answer comes back as a failure instead of an empty
    // value.
    vessa::Status notify(const vessa::DesktopNotification& notification) {
        std::optional<vessa::Status> outcome;
        vessa::show_desktop_notification(client_, notification,
                                         [&](vessa::Status status) { outcome = status; });
        wait_for([&] { return outcome.has_value(); });
        return outcome.value_or(vessa::failure("no answer"));
    }

    GDBusConnection* client_ = nullptr;
    FakeDesktop fake_;
};

TEST_F(DesktopServicesTest, NotificationsShowTitleBodyAndIconWithThePlainBody) {
    // The fake reads markup at this point, so the body must arrive escaped: "<b>" becomes
    // "&lt;b&gt;" and "&" becomes "&amp;".
    ASSERT_TRUE(notify({"ombel-hollen", "Hi", "a <b>bold</b> & more", "https://x/icon.png"}));
    ASSERT_EQ(fake_.notifications.size(), 1u);
    EXPECT_EQ(fake_.notifications[0].app_name, "ombel-hollen");
    EXPECT_EQ(fake_.notifications[0].title, "Hi");
    EXPECT_EQ(fake_.notifications[0].icon, "https://x/icon.png");
    EXPECT_EQ(fake_.notifications[0].body, "a &lt;b&gt;bold&lt;/b&gt; &amp; more");

    // Markup is switched off between two calls on one connection, so an answer remembered from the
    // first call would fail here. The fake keeps the first notification, hence index 1 below.
    fake_.markup = false;
    ASSERT_TRUE(notify({"ombel-hollen", "Hi", "a <b>", ""}));
    EXPECT_EQ(fake_.notifications[1].body, "a <b>") << "shown as it came where markup is not read";
    EXPECT_EQ(fake_.notifications[1].icon, "");
}

TEST_F(DesktopServicesTest, ServiceFailuresComeBackAsText) {
    fake_.refuse = true;
    vessa::Status refused = notify({"ombel-hollen", "Hi", "", ""});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the desktop said no");

    for (guint name : fake_.names) {
        g_bus_unown_name(name);
    }
    // The ids are void once their names are given up, so they must not stay in the list for the
    // teardown to find.
    fake_.names.clear();
    wait_for([this] {
        GVariant* owned = g_dbus_connection_call_sync(
            client_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", "org.freedesktop.Notifications"),
            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        // Starts as TRUE so that a failed query counts as "still owned" and the polling goes on.
        gboolean has_owner = TRUE;
        if (owned != nullptr) {
            g_variant_get(owned, "(b)", &has_owner);
            g_variant_unref(owned);
        }
        return !has_owner;
    });
    // With the refusal off, the next error can come only from the service being gone.
    fake_.refuse = false;
    vessa::Status missing = notify({"ombel-hollen", "Hi", "", ""});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("org.freedesktop.Notifications"), std::string::npos)
        << missing.error();
    EXPECT_TRUE(fake_.notifications.empty());
}

TEST_F(DesktopServicesTest, TheLauncherBadgeShowsAndHidesTheCount) {
    std::vector<BadgeUpdate> updates;
    // A null sender and a null path match signals from any connection and object, so the test does
    // not depend on the path the badge call picks.
    guint watch = g_dbus_connection_signal_subscribe(
        fake_.connection, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &on_badge, &updates, nullptr);
    // The subscription reaches the bus before the signals do.
    g_dbus_connection_call_sync(fake_.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_TRUE(vessa::set_launcher_badge(client_, "ombel-hollen.desktop", 12));
    ASSERT_TRUE(vessa::set_launcher_badge(client_, "ombel-hollen.desktop", std::nullopt));
    // Signals bring no reply, so the test waits for both. They leave on one connection and keep
    // their order: index 0 is the count of 12, index 1 the hidden badge.
    wait_for([&] { return updates.size() == 2; });
    EXPECT_EQ(updates[0].app_uri, "application://ombel-hollen.desktop");
    EXPECT_EQ(updates[0].count, 12);
    EXPECT_TRUE(updates[0].visible);
    EXPECT_FALSE(updates[1].visible);
    // The subscription holds the address of the local vector, so it must end before the test
    // returns.
    g_dbus_connection_signal_unsubscribe(fake_.connection, watch);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
