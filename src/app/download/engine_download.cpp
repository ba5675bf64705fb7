/*
 * Takes over the downloads a web view starts: it picks a folder and a free name, has the engine
 * write under a hidden name, and gives the file its free name once it is complete.
 * `download-started` attaches an EngineDownload to the download object, where the later signals
 * find it. `decide-destination` looks up the folder in the background and answers later, `failed`
 * only sets a flag, and `finished` settles the outcome. Since a download can end while the folder
 * is still being looked up, the `reported` flag guards both paths.
 */
#include "app/download/engine_download.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "app/download/download_blocking.h"
#include "app/download/download_dir.h"
#include "app/download/download_file_store.h"
#include "app/download/download_names.h"
#include "app/window/life_cycle.h"
#include "util/url.h"
#include "vessa/gobject_ptr.h"
#include "vessa/guarded.h"

namespace kezo {

namespace {

// Keys for data attached to GObjects: the first on the web view, the second on the download.
constexpr const char* kContextKey = "kezo-download-handler";
constexpr const char* kDownloadKey = "kezo-engine-download";
constexpr int kPublishAttempts = 100;

// Per download object: failed and finished fold into one outcome.
struct EngineDownload {
    std::shared_ptr<DownloadApp> app;
    std::optional<std::string> label;
    // The free name the file gets once it is complete; until then the engine
    // writes under `hidden`, so a killed or cut download never carries it.
    ReservedPath destination;
    std::string folder;
    // Empty until `on_folder` has chosen a destination; `finish_download` uses that to tell
    // whether there are hidden files to deal with.
    std::string hidden;
    bool failed = false;
    // Set when this code cancels the download itself, so that its end is not reported as a
    // failure.
    bool refused = false;
    // Set once the end has been handled; a late folder answer or a second `finished` then does
    // nothing.
    bool reported = false;
};

EngineDownload* state_of(WebKitDownload* download) {
    return static_cast<EngineDownload*>(g_object_get_data(G_OBJECT(download), kDownloadKey));
}

// The NUL test matters for paths: passed on as a C string, the text would end at the first one.
bool is_utf8(const std::string& text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) &&
           text.find('\0') == std::string::npos;
}

// A download can outlast the window that started it; its toast then goes to the main window.
std::shared_ptr<DownloadWindow> toast_window(DownloadApp& app,
                                             const std::optional<std::string>& label) {
    if (label) {
        if (std::shared_ptr<DownloadWindow> own = app.window_for_label(*label)) {
            return own;
        }
    }
    return app.window_for_label(kMainWindowLabel);
}

std::string download_address(WebKitDownload* download) {
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

// The flag is set before cancelling because cancelling makes the engine emit `failed` and
// `finished`, and `finish_download` must already see it to stay silent. The name is given back at
// once, for other downloads to use.
void refuse(WebKitDownload* download, EngineDownload* state) {
    state->refused = true;
    state->destination.release();
    webkit_download_cancel(download);
}

void on_folder(vessa::GObjectPtr<WebKitDownload> download, std::string suggested,
               Result<std::string> folder) {
    EngineDownload* state = state_of(download.get());
    // The download may have ended while the folder was being looked up. Its end is then already
    // reported, and reserving a name now would be pointless.
    if (state == nullptr || state->reported) {
        return;
    }
    std::optional<std::string> name;
    if (!suggested.empty()) {
        name = suggested;
    }
    Result<ReservedPath> chosen = choose_engine_download_destination(
        *state->app, state->label, folder, download_address(download.get()), name);
    if (!chosen) {
        refuse(download.get(), state);
        return;
    }
    state->destination = std::move(chosen.value());
    // Reading the folder's value is valid here: an error in `folder` makes the choice above fail
    // as well.
    state->folder = folder.value();
    state->hidden = hidden_download_name(state->folder);
    g_autofree char* uri = g_filename_to_uri(state->hidden.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        std::fprintf(stderr, "[Kezo] Download destination is not valid UTF-8\n");
        refuse(download.get(), state);
        return;
    }
    // The engine is given the hidden path, not the reserved one. The reserved name is applied in
    // `settle`, after the download has ended.
    webkit_download_set_destination(download.get(), uri);
}

gboolean decide_destination(WebKitDownload* download, const char* suggested) {
    EngineDownload* state = state_of(download);
    if (state == nullptr) {
        return FALSE;
    }
    // The folder may need creating: that happens off the main thread, and the
    // engine waits for the destination.
    std::optional<std::string> setting = state->app->download_dir_setting();
    // The extra reference keeps the download, and with it the attached state, alive until the
    // background lookup has answered.
    auto held = vessa::GObjectPtr<WebKitDownload>::retain(download);
    std::string name = suggested ? suggested : "";
    run_blocking<Result<std::string>>(
        [setting] { return resolve_app_download_dir(setting, ProcessEnvironment()); },
        [held, name](Result<std::string> folder) { on_folder(held, name, std::move(folder)); },
        failure<std::string>("background task failed"));
    // TRUE tells the engine that the destination will be set later. FALSE, as for an untracked
    // download above, leaves the choice to the engine's default handling.
    return TRUE;
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) noexcept {
    return vessa::guarded("Choosing a download destination", FALSE,
                          [&] { return decide_destination(download, suggested); });
}

// Only takes note of the failure: WebKit emits `finished` after `failed`, and the report is made
// there, once.
void on_failed(WebKitDownload* download, GError*, gpointer) noexcept {
    if (EngineDownload* state = state_of(download)) {
        state->failed = true;
    }
}

// The engine reports a body that the server cut short as finished when the
// connection closed: fewer bytes than the response announced is a failure.
// An encoded body is counted after decoding, so it cannot be compared. A
// chunked body cut between two chunks has no length to compare, and the
// engine reports it exactly as a whole one (no failure, same headers and
// byte count): that cut cannot be told here.
bool received_all(WebKitDownload* download) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    // Without a response there is no announced length to compare, so the engine's own verdict
    // stands.
    if (response == nullptr) {
        return true;
    }
    guint64 expected = webkit_uri_response_get_content_length(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* encoding =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    // With 1000 bytes announced and 600 received the comparison below gives false. The same counts
    // under `Content-Encoding: gzip` return true here, as does an announced length of 0, which
    // also stands for an unknown length.
    if (expected == 0 || (encoding != nullptr && g_ascii_strcasecmp(encoding, "identity") != 0)) {
        return true;
    }
    return webkit_download_get_received_data_length(download) == expected;
}

// Tries both the hidden name and the same name with `.wkdownload` added, since a cut download may
// have left either. A file that is not there is no error.
void remove_engine_files(const std::string& hidden) {
    for (const std::string& path : {hidden, hidden + ".wkdownload"}) {
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            std::fprintf(stderr, "[Kezo] Failed to remove partial download %s: %s\n", path.c_str(),
                         vessa::os_error_text(errno).c_str());
        }
    }
}

// Gives the finished file its free name, or removes it; then the toast.
void settle(std::shared_ptr<DownloadApp> app, std::optional<std::string> label,
            ReservedPath destination, std::string folder, std::string hidden, bool succeeded) {
    // Copied first, because the worker needs the name after the reservation is gone. From the
    // release until `publish`, another download can be given this name, so the toast uses the path
    // that `publish` returns, not this one.
    std::string path = destination.path();
    // Our own hold on the name would make the name search pass it by.
    destination.release();
    run_blocking<std::shared_ptr<Result<std::string>>>(
        [folder, hidden, path, succeeded, reservations = app->download_reservations()] {
            if (!succeeded) {
                remove_engine_files(hidden);
                return std::make_shared<Result<std::string>>(failure<std::string>("failed"));
            }
            PartialFile file = PartialFile::adopt_closed(folder, hidden);
            auto published = std::make_shared<Result<std::string>>(
                file.publish(reservations, path, kPublishAttempts));
            // A file that could not be given its name is removed, so no hidden leftover stays in
            // the folder, and the user sees the failure toast.
            if (!*published) {
                std::fprintf(stderr, "[Kezo] Failed to save the download %s: %s\n", path.c_str(),
                             published->error().c_str());
                remove_engine_files(hidden);
            }
            return published;
        },
        [app, label](std::shared_ptr<Result<std::string>> saved) {
            if (*saved) {
                report_engine_download(*app, label, saved->value(), true);
            } else {
                report_engine_download(*app, label, std::nullopt, false);
            }
        },
        std::make_shared<Result<std::string>>(failure<std::string>("background task failed")));
}

void finish_download(WebKitDownload* download) {
    EngineDownload* state = state_of(download);
    if (state == nullptr || state->reported) {
        return;
    }
    // Set before any reporting, so each later entry into this function or `on_folder` returns
    // early.
    state->reported = true;
    // Must come before the test of `hidden`: a refusal in `on_folder` can happen with `hidden`
    // either empty or already filled.
    if (state->refused) {
        return;
    }
    if (state->hidden.empty()) {
        // Ended before a destination was chosen: nothing of ours was written.
        std::optional<std::string> destination;
        if (const char* uri = webkit_download_get_destination(download)) {
            if (g_autofree char* path = g_filename_from_uri(uri, nullptr, nullptr)) {
                destination = std::string(path);
            }
        }
        report_engine_download(*state->app, state->label, destination, !state->failed);
        return;
    }
    // Both checks are needed: the engine's failure flag misses a body cut short by a closed
    // connection, which only the byte count shows.
    bool succeeded = !state->failed && received_all(download);
    // The reservation moves out of the state, so it no longer depends on how long the download
    // object lives.
    settle(state->app, state->label, std::move(state->destination), state->folder, state->hidden,
           succeeded);
}

void on_finished(WebKitDownload* download, gpointer) noexcept {
    vessa::guarded("Ending a download", [&] { finish_download(download); });
}

void track_download(WebKitDownload* download, gpointer view) {
    // The signal belongs to the web context, which several views can share, so each view's handler
    // also hears of the others' downloads.
    if (webkit_download_get_web_view(download) != view) {
        return;  // another web view's download
    }
    auto* context =
        static_cast<DownloadHandlerContext*>(g_object_get_data(G_OBJECT(view), kContextKey));
    // A download that already has state is left alone; connecting the signals twice would run each
    // handler twice.
    if (context == nullptr || state_of(download) != nullptr) {
        return;
    }
    auto* state = new EngineDownload;
    state->app = context->app;
    state->label = context->app->label_of(WEBKIT_WEB_VIEW(view));
    // The download object now owns the state. Freeing it also gives back a name that is still
    // reserved.
    g_object_set_data_full(G_OBJECT(download), kDownloadKey, state,
                           [](gpointer data) { delete static_cast<EngineDownload*>(data); });
    // The engine must not replace an existing file at the destination.
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer view) noexcept {
    vessa::guarded("Starting a download", [&] { track_download(download, view); });
}

}  // namespace

// Picks the name in order: a non-empty UTF-8 suggestion, then the last segment of the address,
// then "download". Without a suggestion, an address ending in `/files/report.pdf` gives
// `report.pdf`, which is then sanitized and, if taken, changed to a free name.
Result<ReservedPath> choose_engine_download_destination(
    DownloadApp& app, const std::optional<std::string>& label, const Result<std::string>& folder,
    const std::string& address, const std::optional<std::string>& suggested_name) {
    if (!folder) {
        std::fprintf(stderr, "[Kezo] Failed to resolve download dir: %s\n", folder.error().c_str());
        // This toast goes only to the download's own window; unlike the report at the end, it has
        // no fallback to the main window.
        if (label) {
            if (std::shared_ptr<DownloadWindow> window = app.window_for_label(*label)) {
                show_toast(*window, download_toast_text(kToastCannotSave, std::nullopt));
            }
        }
        return failure<ReservedPath>(folder.error());
    }
    std::string name = "download";
    if (suggested_name && !suggested_name->empty() && is_utf8(*suggested_name)) {
        name = *suggested_name;
    } else if (Result<Url> url = parse_url(address); url) {
        if (std::optional<std::string> segment = url->last_path_segment()) {
            name = *segment;
        }
    }
    std::string path = folder.value() + "/" + sanitize_download_filename(name);
    // The whole path is checked again, because the folder or the address segment may hold bytes
    // that are not UTF-8.
    if (!is_utf8(path)) {
        std::fprintf(stderr, "[Kezo] Download destination is not valid UTF-8\n");
        return failure<ReservedPath>("Download destination is not valid UTF-8");
    }
    // At the numeric limit this still succeeds, but with a path that is not held and may be taken.
    return reserve_free_download_path(app.download_reservations(), path);
}

void report_engine_download(DownloadApp& app, const std::optional<std::string>& label,
                            const std::optional<std::string>& destination, bool succeeded) {
    std::shared_ptr<DownloadWindow> window = toast_window(app, label);
    if (!window) {
        return;
    }
    // The saved path is passed on for a success only; the failure toast names no file.
    if (succeeded) {
        report_download_success(app, *window, destination, std::nullopt);
        return;
    }
    show_toast(*window, download_toast_text(kToastFailed, std::nullopt));
}

void remove_stale_engine_downloads(std::optional<std::string> download_dir) {
    if (!download_dir) {
        return;
    }
    run_blocking<bool>(
        [setting = *download_dir] {
            // If the folder cannot be determined, the cleanup is skipped without a message. The
            // bool result carries no information, and the callback ignores it.
            Result<std::string> folder = download_dir_path(setting, ProcessEnvironment());
            if (folder) {
                remove_stale_download_files(folder.value());
            }
            return true;
        },
        [](bool) {}, false);
}

void install_download_handler(WebKitWebView* view, DownloadHandlerContext context) {
    // The view owns the context and so keeps the application object alive. It is attached before
    // the signal is connected, because `track_download` ignores downloads of a view that has none.
    g_object_set_data_full(
        G_OBJECT(view), kContextKey, new DownloadHandlerContext(std::move(context)),
        [](gpointer data) { delete static_cast<DownloadHandlerContext*>(data); });
    // Connected with the view as its object: the handler goes when the view goes.
    g_signal_connect_object(webkit_web_view_get_context(view), "download-started",
                            G_CALLBACK(on_download_started), view, G_CONNECT_DEFAULT);
}

}  // namespace kezo
