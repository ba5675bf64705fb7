// Following the desktop's colour scheme through a fake portal on the private
// session bus, and the GTK theme probe and repair.

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/appearance/color_scheme.h"
#include "app/appearance/gtk_theme.h"
#include "support.h"
#include "vessa/webview_builder.h"

namespace kezo {
namespace {

using testing::wait_until;

// Set in main before the tests run and shared by them all, so the theme one test leaves behind is
// what the next one starts from.
vessa::App* g_app = nullptr;

// A call to the bus itself: once it is answered, the bus has passed on
// everything `connection` sent before it.
void bus_round_trip(GDBusConnection* connection) {
    // Only the arrival of the reply matters, not its content.
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetId", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
}

// A separate connection with a unique bus name of its own. g_bus_get_sync would return the
// process's shared connection, and the bus could then not tell the fake portal or a stranger from
// the application. The caller owns the result.
GDBusConnection* new_bus_connection() {
    g_autofree gchar* address =
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

// org.freedesktop.portal.Settings with one colour-scheme value.
class FakePortal {
  public:
    // Registers the object before asking for the name, so whoever finds the name also finds the
    // Settings interface behind it.
    FakePortal() : connection_(new_bus_connection()) {
        static const char xml[] =
            "<node><interface name='org.freedesktop.portal.Settings'>"
            "<method name='ReadOne'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='v' direction='out'/></method>"
            "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='v' direction='out'/></method>"
            "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
            "</interface></node>";
        info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {&FakePortal::on_call, nullptr, nullptr, {}};
        // Calls are delivered in the main context that is current here, so the portal answers only
        // while the test iterates that context.
        g_dbus_connection_register_object(connection_, "/org/freedesktop/portal/desktop",
                                          info_->interfaces[0], &vtable, this, nullptr, nullptr);
        g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    }
    // Closing the connection makes the bus release the name, so the next test's portal can take
    // it. The interface description is dropped last, after the connection that served it.
    ~FakePortal() {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        g_dbus_node_info_unref(info_);
    }

    // What a read returns, looked up at the time of the call. In these tests 1 is dark, 2 is light
    // and 0 is no preference. emit does not change it.
    std::uint32_t value = 0;
    // False makes ReadOne fail as an unknown method, as on an older portal, which leaves Read as
    // the only way to the value.
    bool has_read_one = true;

    // Emits SettingChanged from this connection or from `sender`; the bus
    // has passed it on when this returns, so signals keep the order of the
    // calls whoever sends them.
    static void emit(GDBusConnection* sender, const char* key, std::uint32_t value) {
        g_dbus_connection_emit_signal(
            sender, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
            "SettingChanged",
            g_variant_new("(ssv)", "org.freedesktop.appearance", key, g_variant_new_uint32(value)),
            nullptr);
        bus_round_trip(sender);
    }
    // Sends from the connection that asked for the portal's name, unlike the static overload,
    // which takes whichever sender the test wants to try.
    void emit(const char* key, std::uint32_t value) { emit(connection_, key, value); }

  private:
    // Does not look at the requested namespace and key: the reply is the same colour-scheme value
    // whatever was asked for.
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                        gpointer data) {
        auto* self = static_cast<FakePortal*>(data);
        GVariant* value = g_variant_new_uint32(self->value);
        if (g_strcmp0(method, "ReadOne") == 0) {
            if (!self->has_read_one) {
                g_dbus_method_invocation_return_dbus_error(
                    invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no ReadOne");
                return;
            }
            // For value 1 this reply holds a variant around the number, while the reply to Read
            // below holds a variant around a variant around the number.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
            return;
        }
        // The older method wraps the value once more.
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(v)", g_variant_new_variant(value)));
    }

    GDBusConnection* connection_;
    GDBusNodeInfo* info_;
};

// The window is built on the first call, which must come after main has set g_app, and is then
// reused by later tests. The data directory is a new temporary one.
WebKitWebView* page() {
    static vessa::WindowHandle window = [] {
        vessa::WebviewWindowBuilder builder("scheme-page",
                                            std::string(testing::kTestBase) + "index.html");
        g_autofree gchar* dir = g_dir_make_tmp("kezo-scheme-XXXXXX", nullptr);
        builder.data_directory(dir).visible(true);
        vessa::Result<vessa::WindowHandle> built = builder.build(*g_app);
        EXPECT_TRUE(built);
        return built.value();
    }();
    // Waits on every call, so callers can evaluate script in the returned view straight away.
    wait_until([&] { return !webkit_web_view_is_loading(window.webview().get()); });
    return window.webview().get();
}

// page_json gives an optional, and an empty one does not equal "true", so a script without a
// result counts as not dark.
bool page_is_dark() {
    return testing::page_json(page(),
                              "return matchMedia('(prefers-color-scheme: dark)').matches;") ==
           std::optional<std::string>("true");
}

bool prefers_dark_setting() {
    // g_object_get writes a gboolean, which is wider than a C++ bool, so the variable must have
    // GLib's type.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark != FALSE;
}

// The themes the application applies, in order, while it lives: each one
// sets GTK's dark preference.
class AppliedThemes {
  public:
    AppliedThemes()
        : handler_(g_signal_connect(gtk_settings_get_default(),
                                    "notify::gtk-application-prefer-dark-theme",
                                    G_CALLBACK(&AppliedThemes::on_notify), this)) {}
    // The handler holds a raw pointer to this object, so it must be gone before the object is.
    // That is also why copying is disabled.
    ~AppliedThemes() { g_signal_handler_disconnect(gtk_settings_get_default(), handler_); }
    AppliedThemes(const AppliedThemes&) = delete;
    AppliedThemes& operator=(const AppliedThemes&) = delete;

    // An empty entry means the application had no theme of its own set when the notification came.
    std::vector<std::optional<vessa::Theme>> themes;

  private:
    static void on_notify(GObject*, GParamSpec*, gpointer data) noexcept {
        // The theme is read from the application because GTK's setting only tells dark from not
        // dark, and could not tell light from no preference.
        static_cast<AppliedThemes*>(data)->themes.push_back(g_app->theme());
    }

    gulong handler_;
};

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs first, before any fake portal owns the name.
TEST(ColorScheme, WithoutAPortalOneLineSaysSoAndNothingChanges) {
    // Redirects the descriptor and not just the C stream, so text that reaches stderr by another
    // route is captured too.
    std::string path = std::string(g_get_tmp_dir()) + "/kezo-scheme-stderr.txt";
    // Sends out what is already buffered, or it would end up in the captured text and spoil the
    // line count.
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    FILE* capture = std::fopen(path.c_str(), "w");
    dup2(fileno(capture), STDERR_FILENO);
    std::shared_ptr<ColorSchemeListener> listener = start_color_scheme_listener(*g_app);
    // Without a portal the listener is expected to end up Stopped by itself; nothing here calls
    // stop().
    bool gave_up =
        wait_until([&] { return listener->state() == ColorSchemeListener::State::Stopped; }, 20000);
    // Flushed before the descriptor is switched back, so that the listener's line reaches the file
    // and not the real stderr.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(capture);
    std::string text = read_file(path);
    // Checked only now because a failed ASSERT returns at once and would have left stderr
    // redirected.
    ASSERT_TRUE(gave_up) << text;
    // One newline means exactly one line, so a repeated or additional message fails as well.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // rfind with position 0 can only match at the start, which makes this a prefix check.
    EXPECT_EQ(text.rfind("[Kezo] Desktop color scheme is unavailable: ", 0), 0u) << text;
    EXPECT_FALSE(prefers_dark_setting());
}

TEST(ColorScheme, OlderPortalIsReadThroughReadAndItsChangesFollowed) {
    // Dark has to come from the portal below, so the page must not be dark beforehand.
    ASSERT_FALSE(page_is_dark());
    FakePortal portal;
    // Set before the listener starts, so its first read already meets the older portal.
    portal.has_read_one = false;
    portal.value = 1;
    // The returned pointer can be dropped, as the application keeps the listener.
    start_color_scheme_listener(*g_app);
    EXPECT_TRUE(wait_until(page_is_dark)) << "dark (1) from Read did not reach the page";
    // Changes arrive as signals with the new value in them; portal.value is still 1.
    portal.emit("color-scheme", 0);
    EXPECT_TRUE(wait_until([] { return !page_is_dark(); })) << "0 did not restore";
    EXPECT_FALSE(prefers_dark_setting());
}

TEST(ColorScheme, OnlyThePortalItselfChangesTheScheme) {
    FakePortal portal;
    portal.value = 1;
    start_color_scheme_listener(*g_app);
    ASSERT_TRUE(wait_until(page_is_dark)) << "dark (1) from ReadOne did not reach the page";

    // Begins after the first dark has been applied, so the list holds only what the signals below
    // cause.
    AppliedThemes applied;
    // Sends the right signal from the right path but does not own the portal's name. The
    // accent-color signal that follows is the reverse: the right sender with the wrong key.
    GDBusConnection* stranger = new_bus_connection();
    FakePortal::emit(stranger, "color-scheme", 0);
    portal.emit("accent-color", 0);
    g_object_unref(stranger);
    // The portal's own light (2) comes after them: once it is applied,
    // whatever they changed would have been applied before it.
    portal.emit("color-scheme", 2);
    ASSERT_TRUE(wait_until([] { return g_app->theme() == std::optional(vessa::Theme::Light); }));
    // Had the stranger's 0 been followed, the theme would have been cleared first and an empty
    // entry would stand before Light.
    for (const std::optional<vessa::Theme>& theme : applied.themes) {
        EXPECT_EQ(theme, std::optional(vessa::Theme::Light))
            << "a stranger or another key changed the scheme";
    }
    // The page learns of the change later than the application does, so it is waited for
    // separately.
    EXPECT_TRUE(wait_until([] { return !page_is_dark(); }));

    portal.emit("color-scheme", 1);
    EXPECT_TRUE(wait_until(page_is_dark));
    portal.emit("color-scheme", 0);
    EXPECT_TRUE(wait_until([] { return !page_is_dark(); }));
    // 0 clears the application's theme. It does not set Light, though the page looks the same
    // either way.
    EXPECT_EQ(g_app->theme(), std::nullopt);
}

void count_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                  GVariant*, gpointer seen) {
    ++*static_cast<int*>(seen);
}

// Covers both ways a listener ends: stop() called on it, and a later start taking its place.
TEST(ColorScheme, AStoppedOrReplacedListenerFollowsNothingMore) {
    FakePortal portal;
    portal.value = 1;
    std::shared_ptr<ColorSchemeListener> first = start_color_scheme_listener(*g_app);
    ASSERT_TRUE(wait_until(page_is_dark, 5000));
    first->stop();
    EXPECT_EQ(first->state(), ColorSchemeListener::State::Stopped);

    // Subscribed after the listener on the same connection, so it hears the
    // change after the listener would have.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    int seen = 0;
    // Subscribes without naming a sender, and `seen` tells the test when the signal has been
    // delivered. Without that, the checks below could pass merely because the change had not
    // arrived yet.
    guint sentinel = g_dbus_connection_signal_subscribe(
        bus, nullptr, "org.freedesktop.portal.Settings", "SettingChanged",
        "/org/freedesktop/portal/desktop", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &count_signal, &seen,
        nullptr);
    portal.emit("color-scheme", 2);
    ASSERT_TRUE(wait_until([&] { return seen == 1; }));
    EXPECT_TRUE(page_is_dark()) << "a stopped listener followed a change";
    EXPECT_EQ(g_app->theme(), std::optional(vessa::Theme::Dark));
    // The callback writes to the local `seen`, so the subscription ends while that still exists.
    g_dbus_connection_signal_unsubscribe(bus, sentinel);
    g_object_unref(bus);

    // The application keeps one listener: a new start ends the one before.
    portal.value = 2;
    // Held weakly, so the test does not keep the listener alive itself. The wait for a light page
    // shows that it was working before it was replaced.
    std::weak_ptr<ColorSchemeListener> replaced = start_color_scheme_listener(*g_app);
    ASSERT_TRUE(wait_until([] { return !page_is_dark(); }, 5000));
    start_color_scheme_listener(*g_app);
    // Checked straight after the new start, with no waiting in between: the old listener must
    // already be destroyed when the call returns.
    EXPECT_TRUE(replaced.expired());
}

// Each outer variant starts out floating; ref_sink takes ownership so that g_autoptr can release
// it. The inner ones belong to the variant around them.
TEST(ColorScheme, PortalValuesAreUnwrappedOnceAtMost) {
    g_autoptr(GVariant) plain = g_variant_ref_sink(g_variant_new_uint32(2));
    g_autoptr(GVariant) wrapped =
        g_variant_ref_sink(g_variant_new_variant(g_variant_new_uint32(1)));
    g_autoptr(GVariant) twice =
        g_variant_ref_sink(g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(1))));
    g_autoptr(GVariant) text = g_variant_ref_sink(g_variant_new_string("1"));
    EXPECT_EQ(color_scheme_value(plain), std::optional<std::uint32_t>(2));
    EXPECT_EQ(color_scheme_value(wrapped), std::optional<std::uint32_t>(1));
    // Taking off one layer leaves another variant, not a number, so there is no value.
    EXPECT_EQ(color_scheme_value(twice), std::nullopt);
    // Text is not converted, even when it spells a valid number.
    EXPECT_EQ(color_scheme_value(text), std::nullopt);
}

// Creates an empty gtk.css or gtkrc in the user's themes folder. The file's place and name are
// what count, not its content.
void make_theme(const std::string& name, const std::string& sub, bool with_css) {
    std::string dir = std::string(g_get_user_data_dir()) + "/themes/" + name + "/" + sub;
    g_mkdir_with_parents(dir.c_str(), 0700);
    std::string file = dir + (with_css ? "/gtk.css" : "/gtkrc");
    g_file_set_contents(file.c_str(), "", 0, nullptr);
}

// "../themes/Installed" leads back to a folder that does exist, so it shows that the name itself
// is refused. The folders are not removed afterwards, and the next test uses "Installed" without
// creating it.
TEST(GtkTheme, ExistsBuiltInOrAsAGtk3FolderNeverByAPath) {
    make_theme("OnlyGtkTwo", "gtk-2.0", false);
    make_theme("Installed", "gtk-3.20", true);
    make_theme("Installed-dark-base", "gtk-3.0", true);
    struct Case {
        const char* name;
        bool exists;
    } cases[] = {
        {"Adwaita", true},
        {"HighContrast", true},
        {"Installed", true},
        {"OnlyGtkTwo", false},
        {"Missing", false},
        {"Adwaita-dark", false},
        {"../themes/Installed", false},
        {".", false},
        {"..", false},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(gtk_theme_exists(each.name), each.exists) << each.name;
    }
}

// The endings "-dark" and "-Dark" are recognised, but not "-DARK". The name also stays as it is
// when nothing is left before the ending, or when the base theme does not exist, as with
// "Missing-dark".
TEST(GtkTheme, MissingDarkVariantBecomesItsBaseWithTheDarkPreference) {
    GtkSettings* settings = gtk_settings_get_default();
    struct Case {
        const char* name;
        const char* after;
        bool dark;
    } cases[] = {
        {"Adwaita-dark", "Adwaita", true},       {"Installed-Dark", "Installed", true},
        {"Adwaita-DARK", "Adwaita-DARK", false}, {"-dark", "-dark", false},
        {"Missing-dark", "Missing-dark", false}, {"Adwaita", "Adwaita", false},
    };
    for (const Case& each : cases) {
        // The dark preference is set back for each row, or a repaired row would make the next one
        // look dark.
        g_object_set(settings, "gtk-theme-name", each.name, "gtk-application-prefer-dark-theme",
                     FALSE, nullptr);
        repair_dark_gtk_theme(settings);
        g_autofree gchar* name = nullptr;
        g_object_get(settings, "gtk-theme-name", &name, nullptr);
        EXPECT_STREQ(name, each.after) << each.name;
        EXPECT_EQ(prefers_dark_setting(), each.dark) << each.name;
    }
    // The settings object is shared by the whole process, so later tests get a plain light theme
    // back.
    g_object_set(settings, "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", FALSE,
                 nullptr);
}

}  // namespace
}  // namespace kezo

// GTK is initialised first, and the application is created before RUN_ALL_TESTS because the tests
// dereference g_app.
int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    kezo::g_app = kezo::testing::make_test_app("com.kezo.test.scheme", "scheme-test");
    return RUN_ALL_TESTS();
}
