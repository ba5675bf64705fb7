#pragma once

#include <memory>

#include "app/download/download_host.h"
#include "vessa/invocation.h"

namespace kezo {

// `download_file` as the dispatcher starts it: reads `params`, downloads for
// the calling web view and answers the call (null, or the error text).
// Returns at once; the call is answered later on the main thread.
void start_download_file(vessa::Invocation& call, std::shared_ptr<DownloadApp> app);

// `reveal_download`: the last finished download shown in the file manager.
void start_reveal_download(vessa::Invocation& call, std::shared_ptr<DownloadApp> app);

}  // namespace kezo
