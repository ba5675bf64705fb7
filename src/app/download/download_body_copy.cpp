#include "app/download/download_body_copy.h"

#include <array>
#include <utility>

#include "app/download/download_blocking.h"
#include "vessa/guarded.h"

namespace kezo {

namespace {

// Large enough that the hop to the worker and back is a small part of a
// chunk's time, small enough to stay a fixed, modest amount of memory.
constexpr gsize kChunkSize = 1024 * 1024;

class BodyCopy : public std::enable_shared_from_this<BodyCopy> {
  public:
    BodyCopy(vessa::GObjectPtr<GInputStream> body, std::shared_ptr<PartialFile> file,
             std::function<void(BodyCopyEnd)> done)
        : body_(std::move(body)),
          file_(std::move(file)),
          done_(std::move(done)),
          cancellable_(vessa::GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
        for (std::shared_ptr<char[]>& buffer : buffers_) {
            buffer = std::shared_ptr<char[]>(new char[kChunkSize]);
        }
    }

    // Starts the next step that can run: a write of the chunk that waits, a
    // read into the buffer that is free, or the end once nothing runs.
    void pump() {
        if (!done_) {
            return;
        }
        if (failed()) {
            if (!reading_ && !writing_) {
                finish();
            }
            return;
        }
        if (!writing_ && waiting_) {
            write(*waiting_);
            waiting_.reset();
        }
        if (!reading_ && !waiting_ && !at_end_) {
            read();
        }
        if (at_end_ && !reading_ && !writing_ && !waiting_) {
            finish();
        }
    }

  private:
    struct Chunk {
        int buffer = 0;
        gsize size = 0;
    };

    bool failed() const { return end_.read_error || end_.write_error; }

    // Reads alternate between the two buffers: the one read into next is
    // never the one being written, as a full buffer waits for the write.
    void read() {
        reading_ = true;
        g_input_stream_read_all_async(body_.get(), buffers_[next_].get(), kChunkSize,
                                      G_PRIORITY_DEFAULT, cancellable_.get(), &BodyCopy::on_read,
                                      new std::shared_ptr<BodyCopy>(shared_from_this()));
    }

    static void on_read(GObject* source, GAsyncResult* result, gpointer data) noexcept {
        std::shared_ptr<BodyCopy> self = std::move(*static_cast<std::shared_ptr<BodyCopy>*>(data));
        delete static_cast<std::shared_ptr<BodyCopy>*>(data);
        gsize got = 0;
        g_autoptr(GError) error = nullptr;
        bool read = g_input_stream_read_all_finish(G_INPUT_STREAM(source), result, &got, &error);
        vessa::guarded("A download", [&] { self->on_chunk(read ? nullptr : error, got); });
    }

    void on_chunk(const GError* error, gsize got) {
        reading_ = false;
        if (error != nullptr) {
            // After a write failure the read was cancelled: that failure stands.
            if (!failed()) {
                end_.read_error = error->message;
            }
            pump();
            return;
        }
        end_.received += got;
        if (got > 0) {
            waiting_ = Chunk{next_, got};
            next_ = 1 - next_;
        }
        // Less than asked for: the stream has ended.
        at_end_ = got < kChunkSize;
        pump();
    }

    void write(Chunk chunk) {
        writing_ = true;
        std::shared_ptr<char[]> buffer = buffers_[chunk.buffer];
        std::shared_ptr<PartialFile> file = file_;
        auto self = shared_from_this();
        run_blocking<Status>(
            [buffer, file, size = chunk.size] { return file->write(buffer.get(), size); },
            [self](Status written) { self->on_written(std::move(written)); },
            failure("background task failed"));
    }

    void on_written(Status written) {
        writing_ = false;
        if (!written && !failed()) {
            end_.write_error = written.error();
            // The read in progress is of no use now; it need not wait for the server.
            g_cancellable_cancel(cancellable_.get());
        }
        pump();
    }

    void finish() {
        std::function<void(BodyCopyEnd)> done = std::move(done_);
        done_ = nullptr;
        body_.reset();
        done(std::move(end_));
    }

    vessa::GObjectPtr<GInputStream> body_;
    std::shared_ptr<PartialFile> file_;
    std::function<void(BodyCopyEnd)> done_;
    vessa::GObjectPtr<GCancellable> cancellable_;
    std::array<std::shared_ptr<char[]>, 2> buffers_;
    int next_ = 0;
    std::optional<Chunk> waiting_;
    bool reading_ = false;
    bool writing_ = false;
    bool at_end_ = false;
    BodyCopyEnd end_;
};

}  // namespace

void copy_body_to_file(vessa::GObjectPtr<GInputStream> body, std::shared_ptr<PartialFile> file,
                       std::function<void(BodyCopyEnd)> done) {
    auto copy = std::make_shared<BodyCopy>(std::move(body), std::move(file), std::move(done));
    copy->pump();
}

}  // namespace kezo
