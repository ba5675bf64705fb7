#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gio/gio.h>

#include "app/download/download_file_store.h"
#include "vessa/gobject_ptr.h"

namespace kezo {

// How copying a body ended: read to the end of the stream and written whole,
// or the first failure.
struct BodyCopyEnd {
    guint64 received = 0;
    // The stream's error text.
    std::optional<std::string> read_error;
    // The system's error text.
    std::optional<std::string> write_error;
};

// Copies `body` into `file` up to the end of the stream. The next chunk is
// read while the last one is written on a worker thread, so the network and
// the disk wait for each other only when one is slower; two chunk buffers are
// all the memory it takes. `done` runs once, on the calling thread's main
// context.
void copy_body_to_file(vessa::GObjectPtr<GInputStream> body, std::shared_ptr<PartialFile> file,
                       std::function<void(BodyCopyEnd)> done);

}  // namespace kezo
