#include "app/download/download_reveal.h"

#include <memory>

#include <gio/gio.h>

namespace kezo {

namespace {

struct PendingReveal {
    std::string path;
    RevealDone done;
};

// Opens the folder when no file manager answers on the bus.
Status open_folder(const std::string& path, const std::string& bus_error) {
    char* folder = g_path_get_dirname(path.c_str());
    char* uri = g_filename_to_uri(folder, nullptr, nullptr);
    g_free(folder);
    GError* error = nullptr;
    bool opened = uri != nullptr && g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
    if (error != nullptr) {
        g_error_free(error);
    }
    return opened ? success() : failure(bus_error);
}

void finish(PendingReveal& pending, Status status) {
    try {
        pending.done(std::move(status));
    } catch (...) {
        g_warning("revealing a download failed unexpectedly");
    }
}

void on_shown(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    Status status = success();
    if (reply != nullptr) {
        g_variant_unref(reply);
    } else {
        std::string text = error->message;
        g_error_free(error);
        status = open_folder(pending->path, text);
    }
    finish(*pending, std::move(status));
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    char* uri = g_filename_to_uri(pending->path.c_str(), nullptr, nullptr);
    if (bus == nullptr || uri == nullptr) {
        std::string text = error ? error->message : "the path cannot be written as a file address";
        if (error != nullptr) {
            g_error_free(error);
        }
        g_free(uri);
        if (bus != nullptr) {
            g_object_unref(bus);
        }
        finish(*pending, open_folder(pending->path, text));
        return;
    }
    const char* uris[] = {uri, nullptr};
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, &on_shown, pending.release());
    g_free(uri);
    g_object_unref(bus);
}

}  // namespace

void reveal_in_file_manager(const std::string& path, RevealDone done) {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, &on_bus, new PendingReveal{path, std::move(done)});
}

void reveal_download(DownloadApp& app, const FileRevealer& revealer, RevealDone done) {
    std::shared_ptr<DownloadState> state = app.download_state();
    std::optional<std::string> path = state ? state->last_download() : std::nullopt;
    if (!path) {
        done(failure("No finished download to show"));
        return;
    }
    revealer(*path, std::move(done));
}

}  // namespace kezo
