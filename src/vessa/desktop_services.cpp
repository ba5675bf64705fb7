/*
 * Sends notifications and launcher badges over the session bus. A notification takes two
 * asynchronous calls: the service is first asked for its capabilities, and the answer decides
 * whether the body is escaped before it is sent. One heap record carries the callback, the
 * connection and the text through both steps. A badge is a single signal without a reply, so
 * success there doesn't tell whether a launcher showed it.
 */
#include "vessa/desktop_services.h"

#include <memory>

#include "vessa/gobject_ptr.h"
#include "vessa/guarded.h"

namespace vessa {

namespace {

constexpr const char* NOTIFICATIONS_NAME = "org.freedesktop.Notifications";
constexpr const char* NOTIFICATIONS_PATH = "/org/freedesktop/Notifications";
constexpr int CALL_TIMEOUT_MS = 10000;

// `error` must be set. Stripping edits it in place, removing the D-Bus error name that GLib puts
// before a remote message.
std::string error_text(GError* error) {
    if (g_dbus_error_is_remote_error(error)) {
        g_dbus_error_strip_remote_error(error);
    }
    return error->message;
}

// Has one owner at a time: GLib's user data while a call is in flight, a unique_ptr while a
// callback runs. The reference on the bus keeps the connection for the second call.
struct Pending {
    ServiceDone done;
    GObjectPtr<GDBusConnection> bus;
    DesktopNotification notification;
};

void finish(Pending& pending, GDBusConnection* bus, GAsyncResult* result) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(bus, result, &error);
    pending.done(reply != nullptr ? success() : failure(error_text(error)));
}

void on_notified(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    // Ownership is taken back before anything else, so the record is freed however the rest ends.
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    guarded("Showing a notification", [&] { finish(*pending, G_DBUS_CONNECTION(source), result); });
}

void notify(std::unique_ptr<Pending> pending, bool markup) {
    std::string body = pending->notification.body;
    // Where markup is read, a bare ampersand or angle bracket would be taken for the start of an
    // entity or tag.
    if (markup) {
        g_autofree gchar* escaped =
            g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
        body = escaped;
    }
    const DesktopNotification& n = pending->notification;
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // The 0 asks for a new notification instead of replacing one, nullptr stands for an empty
    // action list, and -1 leaves the expiry to the service. The strings are copied and the hints
    // builder is used up here.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", n.app_name.c_str(), 0u, n.icon.c_str(),
                                         n.title.c_str(), body.c_str(), nullptr, &hints, -1);
    // Read out beforehand: `release` empties `pending` among the call's arguments, whose
    // evaluation order isn't fixed.
    GDBusConnection* bus = pending->bus.get();
    g_dbus_connection_call(bus, NOTIFICATIONS_NAME, NOTIFICATIONS_PATH, NOTIFICATIONS_NAME,
                           "Notify", parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                           CALL_TIMEOUT_MS, nullptr, &on_notified, pending.release());
}

// Markup must be escaped only where the service reads it; elsewhere the
// escapes would show.
void capabilities_read(GObject* source, GAsyncResult* result, std::unique_ptr<Pending> pending) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // Without an answer on capabilities nothing is shown, and the caller gets this call's error.
    if (reply == nullptr) {
        pending->done(failure(error_text(error)));
        return;
    }
    bool markup = false;
    g_autoptr(GVariantIter) capabilities = nullptr;
    g_variant_get(reply, "(as)", &capabilities);
    const char* capability = nullptr;
    // "&s" lends a string that lives inside `reply`, so it is not freed and must not outlive it.
    while (g_variant_iter_next(capabilities, "&s", &capability)) {
        if (g_strcmp0(capability, "body-markup") == 0) {
            markup = true;
        }
    }
    notify(std::move(pending), markup);
}

void on_capabilities(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    guarded("Showing a notification",
            [&] { capabilities_read(source, result, std::move(pending)); });
}

// The address holds characters that an object path doesn't allow, such as ':' and '.'; the
// hexadecimal digest has only permitted ones.
std::string launcher_entry_path(const std::string& app_uri) {
    // One object per application, named after a hash of its address.
    g_autofree gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA1, app_uri.c_str(), -1);
    return std::string("/com/canonical/unity/launcherentry/") + digest;
}

}  // namespace

// Without a bus, `done` runs before this returns; otherwise it waits for a reply or error. The
// notification is copied, so the caller's may go at once.
void show_desktop_notification(GDBusConnection* bus, const DesktopNotification& notification,
                               ServiceDone done) {
    if (bus == nullptr) {
        done(failure("no session bus"));
        return;
    }
    auto* pending =
        new Pending{std::move(done), GObjectPtr<GDBusConnection>::retain(bus), notification};
    g_dbus_connection_call(bus, NOTIFICATIONS_NAME, NOTIFICATIONS_PATH, NOTIFICATIONS_NAME,
                           "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                           G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, &on_capabilities,
                           pending);
}

Status set_launcher_badge(GDBusConnection* bus, const std::string& desktop_id,
                          std::optional<std::int64_t> count) {
    if (bus == nullptr) {
        return failure("no session bus");
    }
    const std::string app_uri = "application://" + desktop_id;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    // No count sends 0 with the badge hidden, while a count of 0 sends 0 with it visible.
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count.value_or(0)));
    g_variant_builder_add(&properties, "{sv}", "count-visible",
                          g_variant_new_boolean(count.has_value()));
    g_autoptr(GError) error = nullptr;
    // The null destination broadcasts the signal to every listener instead of addressing one.
    gboolean sent = g_dbus_connection_emit_signal(
        bus, nullptr, launcher_entry_path(app_uri).c_str(), "com.canonical.Unity.LauncherEntry",
        "Update", g_variant_new("(sa{sv})", app_uri.c_str(), &properties), &error);
    if (!sent) {
        return failure(error->message);
    }
    return success();
}

}  // namespace vessa
