/*
 * Runs one download as a chain of asynchronous steps: resolve the folder, check path and URL,
 * gather cookies, send the request, follow redirects by hand, copy the body into a partial file,
 * and publish that file under its final name. Each step starts the next from its callback, and
 * disk work is handed to run_blocking with copies of what it needs. Failures before the partial
 * file exists go straight to the shared failure step; later ones discard the file first. The
 * completion callback is called at most once, and the last step on either path is to call it.
 */
#include "app/download/download_file.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <glib.h>

#include "app/download/download_blocking.h"
#include "app/download/download_body_copy.h"
#include "app/download/download_body_end.h"
#include "app/download/download_file_store.h"
#include "app/download/download_http.h"
#include "app/download/download_names.h"
#include "util/url.h"
#include "vessa/guarded.h"

namespace kezo {

namespace {

// The failure text in on_response spells this number out, so the two must change together.
constexpr int kMaxRedirects = 10;
constexpr int kCreateAttempts = 100;

// Other 3xx codes, such as 304, are not followed and end as a failed HTTP status.
bool is_redirect(guint status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Accepts bytes 0x20 to 0x7E and the tab. Going through unsigned char matters: where char is
// signed, a byte such as 0xC3 would otherwise compare as negative.
bool is_visible_ascii(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte > 0x7E) && byte != '\t') {
            return false;
        }
    }
    return true;
}

// One download from start to answer. No one owns the job for its whole life: each pending callback
// holds a strong reference, so it lives as long as a step is outstanding. A new asynchronous step
// must capture such a reference too, or the job can be destroyed before its answer. Worker lambdas
// capture separate values instead of the job, which keeps its fields out of their reach.
class DownloadJob : public std::enable_shared_from_this<DownloadJob> {
  public:
    DownloadJob(Result<vessa::GObjectPtr<SoupSession>> client,
                std::shared_ptr<DownloadWindow> window, std::shared_ptr<DownloadApp> app,
                DownloadFileParams params, DownloadDone done)
        : client_(std::move(client)),
          window_(std::move(window)),
          app_(std::move(app)),
          params_(std::move(params)),
          done_(std::move(done)) {}

    void start() {
        toast(kToastStart);
        // Read here and copied into the worker's lambda, so the worker does not call into the app
        // object.
        std::optional<std::string> setting = app_->download_dir_setting();
        auto self = shared_from_this();
        run_blocking<Result<std::string>>(
            [setting] { return resolve_app_download_dir(setting, ProcessEnvironment()); },
            [self](Result<std::string> folder) { self->on_folder(std::move(folder)); },
            failure<std::string>("background task failed"));
    }

  private:
    void toast(int index) { show_toast(*window_, download_toast_text(index, params_.language)); }

    void finish(Status status) {
        // The callback is moved out and the field cleared before the call, so a repeated or nested
        // finish finds nothing to run. The explicit null is needed because a moved-from
        // std::function is not guaranteed to be empty.
        DownloadDone done = std::move(done_);
        done_ = nullptr;
        if (done) {
            done(std::move(status));
        }
    }

    // A negative index means that no toast is shown; the caller still receives the error text.
    void fail(int toast_index, std::string error) {
        if (toast_index >= 0) {
            toast(toast_index);
        }
        finish(failure(std::move(error)));
    }

    void on_folder(Result<std::string> folder) {
        if (!folder) {
            fail(kToastCannotSave, folder.error());
            return;
        }
        folder_ = folder.value();
        output_path_ = folder_ + "/" + sanitize_download_filename(params_.filename);
        // Checked before any request goes out. The explicit length makes the validation cover the
        // whole string instead of stopping at the first zero byte.
        if (!g_utf8_validate(output_path_.data(), static_cast<gssize>(output_path_.size()),
                             nullptr) ||
            output_path_.find('\0') != std::string::npos) {
            fail(-1, "Invalid output path");
            return;
        }
        Result<Url> url = parse_url(params_.url);
        if (!url) {
            fail(-1, "Invalid URL: " + url.error());
            return;
        }
        current_.emplace(url.value());
        referrer_ = same_origin_page_url(params_.page_url, window_->current_url());
        // A client that could not be made is reported only now, so a bad folder, path or URL takes
        // precedence over it.
        if (!client_) {
            fail(kToastFailed, client_.error());
            return;
        }
        fetch();
    }

    // Runs once for the first URL and again for each redirect. The scheme is checked every time,
    // so a redirect cannot lead to a non-HTTP address, and cookies are asked for anew because they
    // depend on the URL.
    void fetch() {
        if (!current_->is_http()) {
            fail(kToastFailed, "Downloads require an HTTP(S) URL");
            return;
        }
        auto self = shared_from_this();
        window_->cookies_for(current_->to_string(), [self](std::vector<Cookie> cookies) {
            self->send(std::move(cookies));
        });
    }

    void send(std::vector<Cookie> cookies) {
        DownloadRequestHeaders headers = download_request_headers(
            cookie_header_value(cookies), params_.user_agent, referrer_, *current_);
        // The next hop starts from the referrer this hop was given to send, not from the page's
        // original one.
        referrer_ = headers.referer;
        message_ = vessa::GObjectPtr<SoupMessage>::adopt(
            soup_message_new_from_uri(SOUP_METHOD_GET, current_->gobj()));
        // Redirects are handled in on_response, so that cookies, referrer and scheme are worked
        // out again for each hop and the hops can be counted.
        soup_message_add_flags(message_.get(), SOUP_MESSAGE_NO_REDIRECT);
        watch_download_connection(message_.get());
        SoupMessageHeaders* request = soup_message_get_request_headers(message_.get());
        soup_message_headers_replace(request, "Accept", "*/*");
        if (headers.cookie) {
            soup_message_headers_replace(request, "Cookie", headers.cookie->c_str());
        }
        if (headers.user_agent) {
            soup_message_headers_replace(request, "User-Agent", headers.user_agent->c_str());
        }
        if (headers.referer) {
            soup_message_headers_replace(request, "Referer", headers.referer->c_str());
        }
        soup_session_send_async(client_.value().get(), message_.get(), G_PRIORITY_DEFAULT, nullptr,
                                &DownloadJob::on_sent, hold());
    }

    // A strong reference for one GLib callback, which takes it back.
    gpointer hold() { return new std::shared_ptr<DownloadJob>(shared_from_this()); }
    static std::shared_ptr<DownloadJob> take(gpointer data) {
        // Frees the heap-allocated holder on return while the copied pointer keeps the job alive.
        // Each hold() must therefore be matched by exactly one take(): a second would free the
        // holder twice, and none would leak the job.
        std::unique_ptr<std::shared_ptr<DownloadJob>> held(
            static_cast<std::shared_ptr<DownloadJob>*>(data));
        return *held;
    }

    static void on_sent(GObject* source, GAsyncResult* result, gpointer data) noexcept {
        std::shared_ptr<DownloadJob> self = take(data);
        vessa::guarded("A download", [&] { self->sent(source, result); });
    }

    void sent(GObject* source, GAsyncResult* result) {
        g_autoptr(GError) error = nullptr;
        // A null stream comes with `error` set, which is why the message can be read without a
        // check. Otherwise the caller owns the stream and adopts it.
        GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
        if (stream == nullptr) {
            fail(kToastFailed, "error sending request for url (" + current_->to_string() +
                                   "): " + error->message);
            return;
        }
        on_response(vessa::GObjectPtr<GInputStream>::adopt(stream));
    }

    void on_response(vessa::GObjectPtr<GInputStream> stream) {
        guint status = soup_message_get_status(message_.get());
        SoupMessageHeaders* response = soup_message_get_response_headers(message_.get());
        const char* location = soup_message_headers_get_one(response, "Location");
        // A redirect status without a Location header falls through to the status check below and
        // fails there.
        if (is_redirect(status) && location != nullptr) {
            // The counter holds the redirects already followed: the tenth is taken while it is 9,
            // and an eleventh arrives with it at 10 and fails.
            if (redirects_ == kMaxRedirects) {
                fail(kToastFailed, "Download exceeded 10 redirects");
                return;
            }
            if (!is_visible_ascii(location)) {
                fail(kToastFailed, "Invalid download redirect: failed to convert header to a str");
                return;
            }
            // A relative Location is resolved against the URL of this hop, so `current_` must not
            // be replaced before this.
            Result<Url> next = resolve_url(*current_, location);
            if (!next) {
                fail(kToastFailed, "Invalid download redirect: " + next.error());
                return;
            }
            current_.emplace(next.value());
            ++redirects_;
            // `location` points into the message's headers, so the message is released only after
            // its last use.
            stream.reset();
            message_.reset();
            fetch();
            return;
        }
        if (status < 200 || status > 299) {
            fail(kToastFailed, "Download failed with HTTP status " + http_status_text(status));
            return;
        }
        // The body is held unread until the partial file exists; an error status has been turned
        // away by now, so it leaves no file behind.
        body_ = std::move(stream);
        std::string folder = folder_;
        auto self = shared_from_this();
        // The result travels in a shared pointer, so the callback can move the file out of it
        // instead of copying it.
        run_blocking<std::shared_ptr<Result<PartialFile>>>(
            [folder] { return std::make_shared<Result<PartialFile>>(PartialFile::create(folder)); },
            [self](std::shared_ptr<Result<PartialFile>> file) { self->on_file(std::move(*file)); },
            std::make_shared<Result<PartialFile>>(failure<PartialFile>("background task failed")));
    }

    void on_file(Result<PartialFile> file) {
        if (!file) {
            fail(kToastCannotSave, "Failed to create file: " + file.error());
            return;
        }
        file_ = std::make_shared<PartialFile>(std::move(file.value()));
        copy_body();
    }

    void copy_body() {
        auto self = shared_from_this();
        // The job keeps its own reference to the body. The copy drops its reference before it
        // calls back, yet on_end still needs the stream to find the socket.
        copy_body_to_file(body_, file_, [self](BodyCopyEnd end) {
            // The copy records just the first failure, so at most one of these is set. The flag
            // passed to clean_up picks the toast: a write failure shows one, a read failure shows
            // none.
            if (end.write_error) {
                self->clean_up("Failed to write chunk: " + *end.write_error, true);
            } else if (end.read_error) {
                self->clean_up(
                    "Failed to get chunk: error reading response body: " + *end.read_error, false);
            } else {
                self->on_end(end.received);
            }
        });
    }

    // The client's end of the body is not always the end the server meant.
    void on_end(guint64 received) {
        // This has to come before complete(), which releases the body and gives the file its final
        // name; a cut body is discarded instead.
        if (std::optional<std::string> cut =
                body_cut_short(message_.get(), body_.get(), received)) {
            clean_up("Failed to get chunk: error reading response body: " + *cut, false);
            return;
        }
        complete();
    }

    // The body is complete: close the file, then give it its name.
    void complete() {
        body_.reset();
        std::shared_ptr<PartialFile> file = file_;
        std::string path = output_path_;
        auto self = shared_from_this();
        using Outcome = std::pair<Status, Result<std::string>>;
        // The pair holds the result of closing and that of publishing. Publishing is tried only
        // after a successful close, so data that failed to be finished does not get the final
        // name. When closing fails, the second half is an empty failure that is never shown,
        // because the callback looks at the first half and returns.
        run_blocking<std::shared_ptr<Outcome>>(
            [file, path, reservations = app_->download_reservations()] {
                Status closed = file->finish_writing();
                if (!closed) {
                    return std::make_shared<Outcome>(closed, failure<std::string>(""));
                }
                return std::make_shared<Outcome>(
                    closed, file->publish(reservations, path, kCreateAttempts));
            },
            [self](std::shared_ptr<Outcome> outcome) {
                if (!outcome->first) {
                    self->clean_up("Failed to finish writing file: " + outcome->first.error(),
                                   true);
                    return;
                }
                if (!outcome->second) {
                    self->clean_up("Failed to create file: " + outcome->second.error(), true);
                    return;
                }
                self->file_.reset();
                // Reports the path that publish returned, not `output_path_`, and does so before
                // the caller is answered.
                report_download_success(*self->app_, *self->window_, outcome->second.value(),
                                        self->params_.language);
                self->finish(success());
            },
            std::make_shared<Outcome>(failure("background task failed"), failure<std::string>("")));
    }

    // Removes what was written, then fails (with toast 4 after a write failure).
    void clean_up(std::string error, bool cannot_save) {
        body_.reset();
        // The move leaves `file_` null, so the worker's lambda takes over the job's share of the
        // file. If there is none, the failure is reported at once.
        std::shared_ptr<PartialFile> file = std::move(file_);
        auto self = shared_from_this();
        if (!file) {
            fail(cannot_save ? kToastCannotSave : -1, std::move(error));
            return;
        }
        run_blocking<Status>(
            [file] {
                std::string left;
                Status removed = file->discard(&left);
                if (!removed) {
                    std::fprintf(stderr, "[Kezo] Failed to remove partial download %s: %s\n",
                                 left.c_str(), removed.error().c_str());
                }
                return removed;
            },
            [self, error, cannot_save](Status) {
                // The outcome of the removal is ignored here: a failed removal is only logged, and
                // the caller gets the error that ended the download.
                self->fail(cannot_save ? kToastCannotSave : -1, error);
            },
            failure("background task failed"));
    }

    Result<vessa::GObjectPtr<SoupSession>> client_;
    std::shared_ptr<DownloadWindow> window_;
    std::shared_ptr<DownloadApp> app_;
    DownloadFileParams params_;
    // Empty once the job has answered.
    DownloadDone done_;
    std::string folder_;
    std::string output_path_;
    // The URL of the current hop; set in on_folder before the first fetch, so later steps use it
    // without a check.
    std::optional<Url> current_;
    std::optional<std::string> referrer_;
    int redirects_ = 0;
    vessa::GObjectPtr<SoupMessage> message_;
    vessa::GObjectPtr<GInputStream> body_;
    // Set from on_file until the file is published or clean_up takes it.
    std::shared_ptr<PartialFile> file_;
};

}  // namespace

void download_file_with_client(Result<vessa::GObjectPtr<SoupSession>> client,
                               std::shared_ptr<DownloadWindow> window,
                               std::shared_ptr<DownloadApp> app, DownloadFileParams params,
                               DownloadDone done) {
    // This local pointer ends with the function. From then on the callbacks registered by start()
    // keep the job alive, and start() itself needs a shared owner to exist for shared_from_this.
    auto job = std::make_shared<DownloadJob>(std::move(client), std::move(window), std::move(app),
                                             std::move(params), std::move(done));
    job->start();
}

void download_file(std::shared_ptr<DownloadWindow> window, std::shared_ptr<DownloadApp> app,
                   DownloadFileParams params, DownloadDone done) {
    download_file_with_client(shared_download_client(), std::move(window), std::move(app),
                              std::move(params), std::move(done));
}

}  // namespace kezo
