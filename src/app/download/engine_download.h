#pragma once

#include <memory>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "app/download/download_host.h"
#include "app/download/download_reservations.h"
#include "util/result.h"

namespace kezo {

// What the download handler of one web view holds.
struct DownloadHandlerContext {
    std::shared_ptr<DownloadApp> app;
};

// Steers every download the engine starts for `view` into the download folder
// under a free name (held for it until it ends) and reports its end with a
// toast. Installed once per web view by the window builder; it goes with the view.
void install_download_handler(WebKitWebView* view, DownloadHandlerContext context);

// The destination for a download the engine asks about, or an error after
// which the download is refused (the toast is shown here). `folder` is what
// resolve_download_dir gave. Runs on the main thread.
Result<ReservedPath> choose_engine_download_destination(
    DownloadApp& app, const std::optional<std::string>& label, const Result<std::string>& folder,
    const std::string& address, const std::optional<std::string>& suggested_name);

// Reports the end of an engine download in the window with `label`, else in
// the main window "kezo"; without either nothing happens.
void report_engine_download(DownloadApp& app, const std::optional<std::string>& label,
                            const std::optional<std::string>& destination, bool succeeded);

// Removes, off the main thread, what engine downloads of a killed run left
// in the download folder of the `download_dir` setting. Called once at start.
void remove_stale_engine_downloads(std::optional<std::string> download_dir);

}  // namespace kezo
