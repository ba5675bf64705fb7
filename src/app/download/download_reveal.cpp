/*
 * Shows a downloaded file in the desktop's file manager through a chain of asynchronous D-Bus
 * steps. A heap-allocated PendingReveal carries the path and the callback: it connects to the
 * session bus, calls ShowItems, and falls back to opening the folder if either step fails. Each
 * GLib callback takes ownership back into a unique_ptr first, so the request is freed on every way
 * out.
 */
#include "app/download/download_reveal.h"

#include <memory>

#include <gio/gio.h>

#include "vessa/guarded.h"

namespace kezo {

namespace {

struct PendingReveal {
    std::string path;
    RevealDone done;
};

// Opens the folder when no file manager answers on the bus.
Status open_folder(const std::string& path, const std::string& bus_error) {
    // Both GLib errors are dropped here: if the folder cannot be opened either, the caller gets
    // the earlier bus error.
    g_autofree char* folder = g_path_get_dirname(path.c_str());
    g_autofree char* uri = g_filename_to_uri(folder, nullptr, nullptr);
    bool opened = uri != nullptr && g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
    return opened ? success() : failure(bus_error);
}

void finish(PendingReveal& pending, Status status) {
    pending.done(std::move(status));
}

void shown(GObject* source, GAsyncResult* result, std::unique_ptr<PendingReveal> pending) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // GLib sets `error` exactly when `reply` is null, so reading its message on the failure branch
    // is valid.
    finish(*pending, reply != nullptr ? success() : open_folder(pending->path, error->message));
}

void on_shown(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
    vessa::guarded("Revealing a download", [&] { shown(source, result, std::move(pending)); });
}

void bus_ready(GAsyncResult* result, std::unique_ptr<PendingReveal> pending) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, &error);
    g_autofree char* uri = g_filename_to_uri(pending->path.c_str(), nullptr, nullptr);
    if (bus == nullptr || uri == nullptr) {
        // `error` describes the bus connection only. With a working bus and a path that gives no
        // URI it stays null, hence the fixed text.
        std::string text = error ? error->message : "the path cannot be written as a file address";
        finish(*pending, open_folder(pending->path, text));
        return;
    }
    // The `^as` format reads a null-terminated array, so the closing nullptr is required.
    // `release` gives the request to `on_shown`, which must be the one to free it.
    const char* uris[] = {uri, nullptr};
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, &on_shown, pending.release());
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
    vessa::guarded("Revealing a download", [&] { bus_ready(result, std::move(pending)); });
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
