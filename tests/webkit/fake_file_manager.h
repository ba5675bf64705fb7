/*
 * Answers the desktop's "show these files" call over D-Bus, so a test can check which URIs were
 * handed over. The constructor registers the object, claims the name and turns the main loop until
 * the name is owned; later calls are also handled from that loop, so a test has to keep turning it
 * before reading shown. Each ShowItems call adds one list.
 */
#pragma once

#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "download_support.h"

namespace kezo::testing {

// A file manager on the private session bus that records what it is asked to show.
class FakeFileManager {
  public:
    FakeFileManager() {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.FileManager1'>"
            "<method name='ShowItems'><arg type='as' direction='in'/>"
            "<arg type='s' direction='in'/></method></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable vtable = {
            +[](GDBusConnection*, const char*, const char*, const char*, const char* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
                if (g_strcmp0(method, "ShowItems") == 0) {
                    GVariantIter* uris = nullptr;
                    const char* startup = nullptr;
                    g_variant_get(parameters, "(as&s)", &uris, &startup);
                    std::vector<std::string> shown;
                    // The &s formats lend pointers into the message, so each URI is copied into a
                    // string; the iterator is owned here and must be freed.
                    const char* uri = nullptr;
                    while (g_variant_iter_next(uris, "&s", &uri)) {
                        shown.push_back(uri);
                    }
                    g_variant_iter_free(uris);
                    static_cast<FakeFileManager*>(self)->shown.push_back(shown);
                }
                // The caller waits for a reply, here an empty one.
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            nullptr,
            nullptr,
            {}};
        // Registered before the name is claimed, so whoever sees the name finds the object behind
        // it.
        object_ =
            g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1",
                                              info->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(info);
        name_ = g_bus_own_name_on_connection(
            bus_, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
            +[](GDBusConnection*, const char*, gpointer self) {
                static_cast<FakeFileManager*>(self)->owned = true;
            },
            nullptr, this, nullptr);
        // If another owner keeps the name, owned stays false and this fails after run_until's 60
        // seconds.
        EXPECT_TRUE(run_until([this] { return owned; }));
    }
    ~FakeFileManager() {
        // The name goes first, so it does not point at an object already removed.
        g_bus_unown_name(name_);
        g_dbus_connection_unregister_object(bus_, object_);
        g_object_unref(bus_);
    }

    bool owned = false;
    std::vector<std::vector<std::string>> shown;

  private:
    GDBusConnection* bus_ = nullptr;
    guint object_ = 0;
    guint name_ = 0;
};

}  // namespace kezo::testing
