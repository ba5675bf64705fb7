/*
 * Reports download results to the user through toasts in the page and remembers the last saved
 * path. Toast scripts pass through `evaluate`, which logs a failure and returns nothing, so
 * callers cannot tell whether the toast appeared.
 */
#include "app/download/download_host.h"

#include <cstdio>

#include "app/download/download_dir.h"
#include "app/download/download_names.h"

namespace kezo {

Result<std::string> resolve_app_download_dir(const std::optional<std::string>& download_dir,
                                             const Environment& env) {
    // An absent setting is an error and no default folder is tried; an empty one is passed on to
    // `resolve_download_dir`.
    if (!download_dir) {
        return failure<std::string>("Missing app download configuration");
    }
    return resolve_download_dir(*download_dir, env);
}

namespace {

void evaluate(DownloadWindow& window, const std::string& script) {
    Status status = window.evaluate_script(script);
    if (!status) {
        std::fprintf(stderr, "[Kezo] Failed to show toast: %s\n", status.error().c_str());
    }
}

}  // namespace

void show_toast(DownloadWindow& window, const std::string& text) {
    evaluate(window, toast_script(text, false));
}

void report_download_success(DownloadApp& app, DownloadWindow& window,
                             const std::optional<std::string>& path,
                             const std::optional<std::string>& language) {
    if (!path) {
        show_toast(window, download_toast_text(kToastSavedNoPath, language));
        return;
    }
    // The path is recorded before the toast that offers to reveal it. Without a state object the
    // same toast is shown and nothing is recorded.
    if (std::shared_ptr<DownloadState> state = app.download_state()) {
        state->set_last_download(*path);
    }
    evaluate(window, toast_script(download_toast_text(kToastSavedReveal, language), true));
}

}  // namespace kezo
