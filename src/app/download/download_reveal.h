#pragma once

#include <functional>
#include <string>

#include "app/download/download_host.h"
#include "util/result.h"

namespace kezo {

using RevealDone = std::function<void(Status)>;
// Shows a file selected in its folder; `done` runs once on the main thread.
using FileRevealer = std::function<void(const std::string& path, RevealDone done)>;

// The desktop's file manager (org.freedesktop.FileManager1 on the session bus)
// selects the file; without one, the folder is opened by its default program.
// A failure gives the file manager's error text.
void reveal_in_file_manager(const std::string& path, RevealDone done);

// The `reveal_download` command: shows the last finished download, or fails
// with "No finished download to show".
void reveal_download(DownloadApp& app, const FileRevealer& revealer, RevealDone done);

}  // namespace kezo
