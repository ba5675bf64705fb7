/*
 * Connects calls from the web view to the download code. Each entry point moves the call's
 * responder into a callback, so the answer can be given after the entry point has returned.
 */
#include "app/download/download_commands.h"

#include "app/download/download_file.h"
#include "app/download/download_params.h"
#include "app/download/download_reveal.h"
#include "app/download/download_webview.h"

namespace kezo {

namespace {

// std::function wants a copyable callable; the responder is moved in once.
std::function<void(Status)> answer_with(vessa::Responder responder) {
    auto held = std::make_shared<vessa::Responder>(std::move(responder));
    return [held](Status status) {
        if (status) {
            held->resolve(nullptr);
        } else {
            held->reject(status.error());
        }
    };
}

}  // namespace

void start_download_file(vessa::Invocation& call, std::shared_ptr<DownloadApp> app) {
    // The responder leaves `call` before the arguments are read, so a parse failure and the end of
    // the download answer through the same callback.
    std::function<void(Status)> answer = answer_with(std::move(call.responder));
    Result<DownloadFileParams> params = read_download_file_args(call.args);
    if (!params) {
        answer(failure(params.error()));
        return;
    }
    // Shared ownership, because the download goes on after this function and its `call` reference
    // are gone.
    auto window = std::make_shared<WebViewDownloadWindow>(call.web_view.get());
    download_file(window, std::move(app), std::move(params.value()), std::move(answer));
}

void start_reveal_download(vessa::Invocation& call, std::shared_ptr<DownloadApp> app) {
    reveal_download(*app, reveal_in_file_manager, answer_with(std::move(call.responder)));
}

}  // namespace kezo
