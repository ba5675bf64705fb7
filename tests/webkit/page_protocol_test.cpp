// The page protocol against the real engine: pages under vessa://localhost
// load, fetch, play and keep storage, and big answers never stall the main loop.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <brotli/encode.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <time.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include "context/built_in.h"
#include "vessa/asset_table.h"
#include "vessa/gobject_ptr.h"
#include "vessa/page_protocol.h"

namespace {

using nlohmann::json;

std::vector<std::uint8_t> brotli(const std::vector<std::uint8_t>& plain, int quality) {
    // The encoder needs room for the worst case. `size` goes in as the capacity and comes back as
    // the length written, to which the buffer is then cut.
    std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
    std::vector<std::uint8_t> out(size);
    BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                          plain.data(), &size, out.data());
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// Pseudo-random bytes: they do not compress, like PCM audio.
std::vector<std::uint8_t> noise(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // The fixed seed makes every call return the same bytes, so a test can build the expected
    // content again instead of keeping it.
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : bytes) {
        // Unsigned arithmetic wraps at 2^32 by definition. The first step gives 87628868, whose
        // top byte is 5. The top byte is taken because the low bits of such a generator repeat
        // after short periods.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

// Builds a whole WAV file in memory: a 44-byte header, then the samples of a 440 Hz sine. Two
// seconds make 96000 frames and 384000 bytes of data.
std::vector<std::uint8_t> tone_wav(int seconds) {
    const std::uint32_t rate = 48000;
    const std::uint32_t frames = rate * static_cast<std::uint32_t>(seconds);
    // A frame is four bytes: two channels of 16 bits each.
    const std::uint32_t data_size = frames * 4;
    std::vector<std::uint8_t> wav;
    // Writes the low byte first, as WAV requires: 48000 in four bytes becomes 80 BB 00 00.
    auto put = [&wav](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            wav.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    // Copies exactly four characters and no terminator, so each mark must be four long; "fmt "
    // needs its trailing space.
    auto text = [&wav](const char* mark) { wav.insert(wav.end(), mark, mark + 4); };
    text("RIFF");
    // This size counts what follows the field itself: the 36 header bytes still to come and the
    // data.
    put(36 + data_size, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(2, 2);  // stereo
    put(rate, 4);
    // Bytes per second, then bytes per frame, then bits per sample. The three must agree with the
    // rate and channel count above, or a decoder would misread the data.
    put(rate * 4, 4);
    put(4, 2);
    put(16, 2);
    text("data");
    put(data_size, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // A peak of 8000 stays far below the 16-bit limit of 32767. Negative samples pass through
        // uint16_t, which keeps their two's complement bits: -1 is written as FF FF.
        auto sample = static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate));
        put(static_cast<std::uint16_t>(sample), 2);
        put(static_cast<std::uint16_t>(sample), 2);
    }
    return wav;
}

// A file that can't be opened gives an empty vector, not an error. The stream-buffer iterators
// copy every byte, white space included.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Assets held in memory; remembers whether any was read on the main thread.
class FixtureAssets final : public vessa::AssetProvider {
  public:
    // Stores the file compressed, as get() expects it. The map has no lock and get() may run on
    // another thread, so add files only before the context starts serving.
    void add(std::string path, const std::vector<std::uint8_t>& plain, int quality = 5) {
        files_[std::move(path)] = brotli(plain, quality);
    }

    std::optional<std::vector<std::uint8_t>> get(std::string_view path) const override {
        // True only on the thread that owns the default main context at this moment, which is the
        // main thread while a test runs its loop. The flag is never cleared, so one bad read shows
        // in all later checks.
        if (g_main_context_is_owner(g_main_context_default())) {
            read_on_main_thread_ = true;
        }
        // Counted before the lookup, so a path that isn't found counts as a read too.
        ++reads_;
        auto found = files_.find(std::string(path));
        if (found == files_.end()) {
            return std::nullopt;
        }
        // Unpacked anew on each request, so a big file costs the reading thread real work every
        // time.
        return vessa::brotli_decompress(found->second);
    }
    std::vector<vessa::AssetEntry> iterate() const override {
        std::vector<vessa::AssetEntry> all;
        for (const auto& [path, bytes] : files_) {
            all.push_back({path, bytes});
        }
        return all;
    }
    std::vector<vessa::CspSource> script_sources(std::string_view) const override { return {}; }

    bool read_on_main_thread() const { return read_on_main_thread_; }
    int reads() const { return reads_; }

  private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
    // Atomic because the tests read these on the main thread while get() may change them on
    // another, and mutable because get() is const.
    mutable std::atomic<bool> read_on_main_thread_{false};
    mutable std::atomic<int> reads_{0};
};

// 24 MiB, or 25165824 bytes.
constexpr std::size_t big_size = 24 * 1024 * 1024;

// The body uses the font, so showing the page also fetches the font through the protocol. The word
// "splash" lets a test recognise this page when it comes back as the fallback.
const char* splash_html = R"(<!doctype html><html><head><style>
@font-face { font-family: "Test Pixel"; src: url("/fonts/PressStart2P-Regular.ttf"); }
body { font-family: "Test Pixel"; }
</style><title>splash</title></head><body>splash</body></html>)";

// The assets and the web context are shared by the whole suite, while each test gets its own
// window and view. Storage and read counts therefore carry over from one test to the next.
class PageProtocol : public ::testing::Test {
  protected:
    // Runs once, since compressing 24 MiB for every test would be slow. The small pages use the
    // highest quality; the noise and the tone use a low one, for speed.
    static void SetUpTestSuite() {
        assets_ = std::make_shared<FixtureAssets>();
        assets_->add("/index.html", bytes_of(splash_html), 11);
        assets_->add("/game.html", bytes_of("<!doctype html><title>game</title>game"), 11);
        assets_->add("/big.bin", noise(big_size), 1);
        assets_->add("/tone.wav", tone_wav(2), 1);
        assets_->add(
            "/fonts/PressStart2P-Regular.ttf",
            read_file(std::string(KEZO_SOURCE_DIR) + "/dist/fonts/PressStart2P-Regular.ttf"));

        // GLib replaces the X's with random characters, so the suite starts with empty storage and
        // can't pass on values kept by an earlier run.
        data_dir_ = g_dir_make_tmp("kezo-protocol-XXXXXX", nullptr);
        const std::string base = std::string(data_dir_) + "/data";
        const std::string cache = std::string(data_dir_) + "/cache";
        auto manager = vessa::GObjectPtr<WebKitWebsiteDataManager>::adopt(
            webkit_website_data_manager_new("base-data-directory", base.c_str(),
                                            "base-cache-directory", cache.c_str(), nullptr));
        context_ = vessa::GObjectPtr<WebKitWebContext>::adopt(
            webkit_web_context_new_with_website_data_manager(manager.get()));
        // Must precede the first load in this context, or WebKit wouldn't know the scheme.
        vessa::register_page_protocol(context_.get(), assets_);
    }

    static void TearDownTestSuite() {
        context_.reset();
        assets_.reset();
        g_free(data_dir_);
    }

    void SetUp() override { open_view(context_.get()); }

    void TearDown() override { gtk_widget_destroy(window_); }

    // Also called in the middle of a test: a view's context is fixed when it is created, so
    // serving from another context takes a new view. The old window goes first and takes its view
    // with it.
    void open_view(WebKitWebContext* context) {
        if (window_ != nullptr) {
            gtk_widget_destroy(window_);
        }
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 400, 300);
        view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
        // The container takes over the new view's floating reference, so view_ is a plain pointer
        // that is valid only as long as the window.
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_show_all(window_);
    }

    // Loads `uri` and waits for the load to finish; false when it failed.
    bool load(const char* uri) {
        // Lives on the stack, and both handlers hold its address. That is why they are
        // disconnected before the function returns.
        struct State {
            GMainLoop* loop;
            bool failed = false;
        } state{g_main_loop_new(nullptr, FALSE)};
        gulong finished =
            g_signal_connect(view_, "load-changed",
                             G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                                 // WebKit reports a finished load after a failed one as well, so
                                 // this one signal ends the wait in both cases.
                                 if (event == WEBKIT_LOAD_FINISHED) {
                                     g_main_loop_quit(static_cast<State*>(data)->loop);
                                 }
                             }),
                             &state);
        gulong failed = g_signal_connect(
            view_, "load-failed",
            G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
                // Only noted here; the loop goes on until the finished event arrives. Returning
                // FALSE leaves the default handling of the error in place.
                static_cast<State*>(data)->failed = true;
                return FALSE;
            }),
            &state);
        webkit_web_view_load_uri(view_, uri);
        g_main_loop_run(state.loop);
        g_signal_handler_disconnect(view_, finished);
        g_signal_handler_disconnect(view_, failed);
        g_main_loop_unref(state.loop);
        return !state.failed;
    }

    // Runs an async function body in the page and returns its value as JSON.
    json call(const char* body) {
        struct State {
            GMainLoop* loop;
            std::string result;
        } state{g_main_loop_new(nullptr, FALSE), {}};
        // -1 says that the body is null-terminated, and the null world name runs it in the page's
        // own world. The text is a function body, so it may await and return; the callback comes
        // once its promise settles.
        webkit_web_view_call_async_javascript_function(
            view_, body, -1, nullptr, nullptr, nullptr, nullptr,
            +[](GObject* view, GAsyncResult* result, gpointer data) {
                auto* s = static_cast<State*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(view), result, &error);
                // No value means that the script threw or its promise was rejected. The message is
                // returned under "error", so a failing test can print it.
                if (value == nullptr) {
                    s->result = json{{"error", error->message}}.dump();
                    g_error_free(error);
                } else {
                    gchar* text = jsc_value_to_json(value, 0);
                    // A value with no JSON form, such as undefined, gives a null pointer here;
                    // "null" keeps the parse below valid.
                    s->result = text ? text : "null";
                    g_free(text);
                    g_object_unref(value);
                }
                g_main_loop_quit(s->loop);
            },
            &state);
        g_main_loop_run(state.loop);
        g_main_loop_unref(state.loop);
        return json::parse(state.result);
    }

    static inline std::shared_ptr<FixtureAssets> assets_;
    static inline vessa::GObjectPtr<WebKitWebContext> context_;
    static inline gchar* data_dir_ = nullptr;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
};

TEST_F(PageProtocol, PagesAreASecureOriginWithStorageAndFallbacks) {
    ASSERT_TRUE(load("vessa://localhost"));
    // Covers two rules of path lookup: a query is ignored when the file is sought, and an unknown
    // path, even one ending in .css, is answered with the index page and status 200.
    json page = call(R"(
        localStorage.setItem("kezo-test", "kept");
        const game = await fetch("/game.html?x=1");
        const missing = await fetch("/no/such/file.css");
        return {
            secure: window.isSecureContext,
            origin: location.origin,
            title: document.title,
            stored: localStorage.getItem("kezo-test"),
            game: [game.status, game.headers.get("content-type"), await game.text()],
            missing: [missing.status, await missing.text()],
        };)");
    EXPECT_EQ(page["secure"], true) << page.dump();
    EXPECT_EQ(page["origin"], "vessa://localhost");
    EXPECT_EQ(page["title"], "splash");
    EXPECT_EQ(page["stored"], "kept");
    EXPECT_EQ(page["game"][0], 200);
    EXPECT_EQ(page["game"][1], "text/html");
    EXPECT_NE(page["game"][2].get<std::string>().find("game"), std::string::npos);
    EXPECT_EQ(page["missing"][0], 200);
    EXPECT_NE(page["missing"][1].get<std::string>().find("splash"), std::string::npos);

    // Navigation to another page of the origin keeps the same storage.
    ASSERT_TRUE(load("vessa://localhost/game"));
    json game = call(R"(return [document.title, localStorage.getItem("kezo-test")];)");
    EXPECT_EQ(game, json::array({"game", "kept"}));
}

TEST_F(PageProtocol, StyleSheetFontsAndFetchedAudioLoad) {
    ASSERT_TRUE(load("vessa://localhost/index.html"));
    // fonts.load waits for the face that the style sheet names. The offline context decodes
    // without a sound device, and at the tone's own rate of 48000 no resampling is needed. The
    // buffer's length comes from the file, not from the context's one second.
    json media = call(R"(
        const faces = await document.fonts.load('16px "Test Pixel"');
        const response = await fetch("/tone.wav");
        const audio = new OfflineAudioContext(2, 48000, 48000);
        const buffer = await audio.decodeAudioData(await response.arrayBuffer());
        return {faces: faces.length, status: faces.length ? faces[0].status : "",
                type: response.headers.get("content-type"), duration: buffer.duration,
                channels: buffer.numberOfChannels};)");
    EXPECT_EQ(media["faces"], 1) << media.dump();
    EXPECT_EQ(media["status"], "loaded");
    EXPECT_EQ(media["type"], "audio/x-wav");
    ASSERT_TRUE(media["duration"].is_number()) << media.dump();
    // The tolerance of 50 ms leaves room for small differences in decoding.
    EXPECT_NEAR(media["duration"].get<double>(), 2.0, 0.05);
    EXPECT_EQ(media["channels"], 2);
}

using Clock = std::chrono::steady_clock;

// Counts the calling thread alone, so work on the engine's other threads is left out. Only
// differences between two readings are used.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Counts the times this thread was forced off the processor. A thread that blocks gives it up
// voluntarily and isn't counted, which is how poll() tells a blocking handler from a busy machine.
long involuntary_switches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Watches the main loop through its poll function. A burst is the main loop's
// work between two waits. Processor time does not grow when other programs
// load the machine; clock time does, so the time the system kept the thread
// off the processor (preempted during a burst, or woken late from a wait) is
// measured apart.
class MainLoopBursts {
  public:
    MainLoopBursts() {
        // GLib's poll function takes no user data, so poll() finds its object through this static
        // pointer. It must be set before the function is installed, and only one watcher may exist
        // at a time.
        active_ = this;
        previous_ = g_main_context_get_poll_func(nullptr);
        // Gives the first call of poll() a starting point to measure from.
        mark();
        g_main_context_set_poll_func(nullptr, &MainLoopBursts::poll);
    }
    ~MainLoopBursts() {
        g_main_context_set_poll_func(nullptr, previous_);
        active_ = nullptr;
    }
    // The longest burst in processor time.
    double longest_cpu_ms() const { return longest_cpu_; }
    // The longest burst on the clock among those the system did not preempt:
    // a burst that blocks (waits inside a handler) shows here.
    double longest_unpreempted_ms() const { return longest_unpreempted_; }
    // All the time so far that the system kept the thread waiting.
    double system_delay_ms() const { return system_delay_; }

  private:
    // GLib calls this whenever the loop is about to wait. The entry closes the burst begun by the
    // last mark(), the old function does the waiting, and the return opens the next burst.
    static gint poll(GPollFD* fds, guint count, gint timeout) {
        MainLoopBursts* self = active_;
        const double cpu = thread_cpu_ms() - self->cpu_at_return_;
        const double wall = ms_since(self->wall_at_return_);
        self->longest_cpu_ = std::max(self->longest_cpu_, cpu);
        // With no forced switch, clock time belongs to the burst: 12 ms on the clock and 5 ms of
        // processor time mean 7 ms blocked in a handler. With a switch, those 7 ms are put down to
        // the system instead.
        if (involuntary_switches() == self->switches_at_return_) {
            self->longest_unpreempted_ = std::max(self->longest_unpreempted_, wall);
        } else {
            self->system_delay_ += std::max(0.0, wall - cpu);
        }
        const Clock::time_point before = Clock::now();
        gint result = self->previous_(fds, count, timeout);
        // A negative timeout waits without limit, so no wake-up can be late. Otherwise the excess
        // counts: asked for 10 ms and back after 13 adds 3, while an early return for an event
        // adds 0.
        if (timeout >= 0) {
            self->system_delay_ += std::max(0.0, ms_since(before) - timeout);
        }
        // Taken after the wait, so idle time never counts as part of a burst.
        self->mark();
        return result;
    }
    void mark() {
        cpu_at_return_ = thread_cpu_ms();
        wall_at_return_ = Clock::now();
        switches_at_return_ = involuntary_switches();
    }

    static inline MainLoopBursts* active_ = nullptr;
    GPollFunc previous_ = nullptr;
    double cpu_at_return_ = 0;
    Clock::time_point wall_at_return_;
    long switches_at_return_ = 0;
    double longest_cpu_ = 0;
    double longest_unpreempted_ = 0;
    double system_delay_ = 0;
};

// A 16 ms main-loop timer. It remembers its longest gap between two ticks,
// and that gap less the time the system kept the main thread waiting in it
// (a loaded machine, not the loop's doing).
struct FrameTimer {
    explicit FrameTimer(const MainLoopBursts& bursts) : bursts(bursts) {
        // Delay gathered before the timer started must not be taken off its first gap.
        delay_at_last = bursts.system_delay_ms();
        // The source keeps a pointer to this object, so the timer must not be copied or moved
        // while it runs, and the destructor has to remove the source.
        source = g_timeout_add(
            16,
            +[](gpointer data) -> gboolean {
                static_cast<FrameTimer*>(data)->tick();
                return G_SOURCE_CONTINUE;
            },
            this);
    }
    ~FrameTimer() { stop(); }
    void tick() {
        const Clock::time_point now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        // Only the delay added since the last tick is taken off. A gap of 50 ms with 30 ms of
        // system delay gives 50 for longest and 20 for longest_own.
        const double delay = bursts.system_delay_ms() - delay_at_last;
        longest = std::max(longest, gap);
        longest_own = std::max(longest_own, gap - delay);
        last = now;
        delay_at_last = bursts.system_delay_ms();
    }
    void stop() {
        // May be called more than once: the id is cleared, so a source is never removed twice. The
        // tests stop the timer themselves, and the recording function and the destructor do so
        // again.
        if (source != 0) {
            g_source_remove(source);
            source = 0;
        }
    }
    // The watcher must outlive the timer, so declare it first.
    const MainLoopBursts& bursts;
    Clock::time_point last = Clock::now();
    double delay_at_last = 0;
    double longest = 0;
    double longest_own = 0;
    guint source = 0;
};

// The main loop's figures while a big answer is served, recorded with the
// test's results. They depend on the machine's load, so they are never
// judged here; that the reading happens off the main thread is.
void record_main_loop_figures(FrameTimer& ticks, const MainLoopBursts& bursts) {
    // The figures are recorded as whole numbers, so milliseconds are turned into microseconds to
    // keep the fraction: 16.4 becomes 16400.
    ticks.stop();
    ::testing::Test::RecordProperty("longest_tick_gap_us", static_cast<int>(ticks.longest * 1000));
    ::testing::Test::RecordProperty("longest_tick_gap_less_system_delay_us",
                                    static_cast<int>(ticks.longest_own * 1000));
    ::testing::Test::RecordProperty("longest_burst_cpu_us",
                                    static_cast<int>(bursts.longest_cpu_ms() * 1000));
    ::testing::Test::RecordProperty("longest_burst_unpreempted_us",
                                    static_cast<int>(bursts.longest_unpreempted_ms() * 1000));
}

TEST_F(PageProtocol, BigAnswersComeWholeWithoutStallingTheMainLoop) {
    ASSERT_TRUE(load("vessa://localhost/"));
    MainLoopBursts bursts;
    FrameTimer ticks(bursts);
    // Compared again after the fetch, to prove that the bytes were read from the assets during
    // this test.
    const int reads_before = assets_->reads();
    // Every 4096th byte goes into the sum, 6144 samples in all, enough to notice a lost or shifted
    // block without a slow loop. The C++ side below must use the same step and modulus.
    json big = call(R"(
        const response = await fetch("/big.bin");
        const bytes = new Uint8Array(await response.arrayBuffer());
        let sum = 0;
        for (let i = 0; i < bytes.length; i += 4096) sum = (sum + bytes[i]) % 65521;
        return {status: response.status, length: bytes.length, sum,
                first: bytes[0], last: bytes[bytes.length - 1]};)");
    // Stopped before the expected bytes are built, since that work runs outside the main loop and
    // would look like a long gap.
    ticks.stop();

    const std::vector<std::uint8_t> expected = noise(big_size);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < expected.size(); i += 4096) {
        sum = (sum + expected[i]) % 65521;
    }
    EXPECT_EQ(big["status"], 200) << big.dump();
    EXPECT_EQ(big["length"], big_size);
    EXPECT_EQ(big["sum"], sum);
    EXPECT_EQ(big["first"], expected.front());
    EXPECT_EQ(big["last"], expected.back());
    EXPECT_GT(assets_->reads(), reads_before);
    // Covers every read since the suite began, not just the big one.
    EXPECT_FALSE(assets_->read_on_main_thread());
    record_main_loop_figures(ticks, bursts);
}

TEST_F(PageProtocol, TheBuiltInTableServesItsLargestFile) {
    const vessa::AssetTable table = kezo::context::built_in_assets();
    std::string largest;
    std::size_t largest_size = 0;
    for (const vessa::AssetEntry& entry : table.iterate()) {
        // Chosen by packed size, as the entries hold compressed bytes. With equal sizes the first
        // one stays.
        if (entry.compressed.size() > largest_size) {
            largest_size = entry.compressed.size();
            largest = entry.path;
        }
    }
    // An empty table leaves the size at 0 and is skipped here too.
    if (largest_size < 1024 * 1024) {
        GTEST_SKIP() << "no multi-megabyte file in this build's content";
    }
    // The suite's context already serves the fixture's assets under this scheme, so the built-in
    // table gets a context of its own, which keeps nothing on disk.
    auto context = vessa::GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    vessa::register_page_protocol(context.get(), std::make_shared<vessa::AssetTable>(table));
    open_view(context.get());
    ASSERT_TRUE(load("vessa://localhost/"));
    // The built-in first page moves on to the game 5.5 s after it starts; a
    // navigation then cancels a fetch still under way ("Load failed"), and on
    // a loaded machine tens of megabytes can take that long. The page stays.
    g_signal_connect(view_, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) -> gboolean {
                         // Other decisions, such as those on responses, return FALSE and keep
                         // their default handling. For a navigation, TRUE tells WebKit that the
                         // decision has been made.
                         if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                             return FALSE;
                         }
                         webkit_policy_decision_ignore(decision);
                         return TRUE;
                     }),
                     nullptr);

    // The unpacked original from the build tree. Asset paths begin with a slash, so the path is
    // joined without one.
    const std::vector<std::uint8_t> expected =
        read_file(std::string(KEZO_BINARY_DIR) + "/content" + largest);
    MainLoopBursts bursts;
    FrameTimer ticks(bursts);
    // The path is pasted into a JavaScript string, so it must hold no quotes or backslashes.
    const std::string body = "const response = await fetch(\"" + largest + "\");" + R"(
        const bytes = new Uint8Array(await response.arrayBuffer());
        return {status: response.status, length: bytes.length,
                head: String.fromCharCode(...bytes.slice(0, 4))};)";
    json big = call(body.c_str());
    ticks.stop();
    EXPECT_EQ(big["status"], 200) << big.dump();
    EXPECT_EQ(big["length"], expected.size()) << largest;
    // fromCharCode turns each byte into one character, which matches the raw bytes as long as the
    // first four are ASCII.
    EXPECT_EQ(big["head"], std::string(expected.begin(), expected.begin() + 4));
    record_main_loop_figures(ticks, bursts);
}

TEST_F(PageProtocol, OtherHostsUnderTheSchemeAreRefused) {
    // The file exists under localhost, so the host alone makes this load fail.
    EXPECT_FALSE(load("vessa://elsewhere/index.html"));
}

}  // namespace

int main(int argc, char** argv) {
    // Opens the display that the test windows need, so it comes before any fixture runs.
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
