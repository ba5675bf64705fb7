#pragma once

#include <functional>
#include <memory>

#include <libsoup/soup.h>

#include "app/download/download_host.h"
#include "app/download/download_params.h"
#include "util/result.h"
#include "vessa/gobject_ptr.h"

namespace kezo {

using DownloadDone = std::function<void(Status)>;

// The page command: fetches `params.url` as the page would (its cookies, user
// agent and referrer, redirects followed by hand), saves the body under a free
// name in the download folder and reports through toasts in `window`. Call it
// on the main thread; it returns at once and `done` runs later, once, there.
void download_file(std::shared_ptr<DownloadWindow> window, std::shared_ptr<DownloadApp> app,
                   DownloadFileParams params, DownloadDone done);

// The same with a client of the caller's (or its build error).
void download_file_with_client(Result<vessa::GObjectPtr<SoupSession>> client,
                               std::shared_ptr<DownloadWindow> window,
                               std::shared_ptr<DownloadApp> app, DownloadFileParams params,
                               DownloadDone done);

}  // namespace kezo
