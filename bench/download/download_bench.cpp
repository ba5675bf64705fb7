// Measures download_file against `curl -o` on the same local files: transfer
// throughput and peak memory, which must not grow with the file's size.
// Usage: download_bench [--repeat N] [MB ...]   (default: 9 repetitions of 20 and 200)
//
// Each repetition downloads the file once with each side, the order swapped
// from one repetition to the next, so that a loaded machine slows both alike;
// the figure is the median of the repetitions' ratios (ours over curl's
// throughput) with their lowest and highest. The server runs in a child
// process so that neither side pays for it; each download runs in a fresh
// process so its peak resident size is its own.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <glib.h>
#include <libsoup/soup.h>

#include "app/download/download_file.h"

namespace {

// One child process as seen from outside: wall time from before the fork until it was reaped, and
// its peak resident size in KiB.
struct Measure {
    double seconds = 0;
    long peak_kib = 0;
};

// Stands in for a browser window: scripts report success without running, there is no current
// address, and the cookie request is answered at once with an empty list.
class QuietWindow : public kezo::DownloadWindow {
  public:
    vessa::Status evaluate_script(const std::string&) override { return vessa::success(); }
    std::optional<std::string> current_url() override { return std::nullopt; }
    void cookies_for(const std::string&,
                     std::function<void(std::vector<kezo::Cookie>)> done) override {
        done({});
    }
};

// Supplies only the download folder, so the file lands where check_complete looks for it; every
// other question gets null or no value.
class FolderApp : public kezo::DownloadApp {
  public:
    explicit FolderApp(std::string folder) : folder_(std::move(folder)) {}
    std::optional<std::string> download_dir_setting() override { return folder_; }
    std::shared_ptr<kezo::DownloadState> download_state() override { return nullptr; }
    std::shared_ptr<kezo::DownloadWindow> window_for_label(const std::string&) override {
        return nullptr;
    }
    std::optional<std::string> label_of(WebKitWebView*) override { return std::nullopt; }

  private:
    std::string folder_;
};

// Reads the kernel's high-water mark for this process, in KiB. The mark belongs to the address
// space, which exec replaces, so a --fetch child does not inherit the benchmark's own peak.
// Without such a line the result is 0.
long peak_kib_of_self() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // Skips the six characters of "VmHWM:"; strtol passes over the blanks and stops at the
            // unit, so "VmHWM:  20480 kB" gives 20480.
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

// Child mode: one download; prints "seconds peak_kib".
int fetch(const std::string& url, const std::string& folder, const std::string& name) {
    auto app = std::make_shared<FolderApp>(folder);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    vessa::Status outcome = vessa::failure("never finished");
    gint64 start = g_get_monotonic_time();
    // The callback writes to locals by reference, which holds because fetch stays in the main loop
    // until that callback quits it. The clock starts just before the call, so process start is not
    // in the figure.
    kezo::download_file(
        std::make_shared<QuietWindow>(), app,
        kezo::DownloadFileParams{url, name, std::nullopt, std::nullopt, std::nullopt},
        [&](vessa::Status status) {
            outcome = std::move(status);
            g_main_loop_quit(loop);
        });
    g_main_loop_run(loop);
    double seconds = static_cast<double>(g_get_monotonic_time() - start) / G_USEC_PER_SEC;
    if (!outcome) {
        std::fprintf(stderr, "download failed: %s\n", outcome.error().c_str());
        return 1;
    }
    // The peak is read after the transfer, so it covers the whole download. time_ours parses this
    // line, so its two fields and their order must match there.
    std::printf("%f %ld\n", seconds, peak_kib_of_self());
    return 0;
}

// Child mode: serves every file of `folder` at /NAME until killed.
[[noreturn]] void serve(const std::string& folder, int port_pipe) {
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(
        server, nullptr,
        [](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
            std::string file = *static_cast<std::string*>(data) + path;
            // The file is mapped rather than read into a buffer. The GBytes keeps the mapping
            // alive, which is why the mapped file can be released before the response is sent.
            GMappedFile* mapped = g_mapped_file_new(file.c_str(), FALSE, nullptr);
            if (mapped == nullptr) {
                soup_server_message_set_status(message, 404, nullptr);
                return;
            }
            GBytes* bytes = g_mapped_file_get_bytes(mapped);
            g_mapped_file_unref(mapped);
            soup_server_message_set_status(message, 200, nullptr);
            soup_message_body_append_bytes(soup_server_message_get_response_body(message), bytes);
            g_bytes_unref(bytes);
        },
        new std::string(folder), nullptr);
    GError* error = nullptr;
    // Port 0 lets the system choose a free port; the real number is then read back from the
    // server's address and sent through the pipe as a raw int. Sending it after listening has
    // begun means the parent cannot connect too early.
    if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::fprintf(stderr, "server: %s\n", error->message);
        _exit(1);
    }
    GSList* uris = soup_server_get_uris(server);
    int port = g_uri_get_port(static_cast<GUri*>(uris->data));
    (void)!write(port_pipe, &port, sizeof port);
    close(port_pipe);
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    _exit(0);
}

// Runs a program, returns its standard output, wall time and peak memory.
std::string run(const std::vector<std::string>& argv, Measure& measure) {
    // The child's standard output goes into this pipe. The parent reads it to the end before
    // waiting, so a child with much to print cannot block on a full pipe.
    int out[2];
    if (pipe(out) != 0) {
        return "";
    }
    gint64 start = g_get_monotonic_time();
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        // execvp needs a null pointer after the last argument. The pointers refer to the strings
        // in argv, which live until the program is replaced.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp failed. _exit skips the flush of the stdio buffers copied by
        // fork, which could otherwise put the parent's pending table text into the pipe.
        _exit(127);
    }
    // The parent must give up its write end, or read would never report the end of the output.
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, so the peak is not mixed with that of earlier
    // downloads.
    wait4(child, &status, 0, &usage);
    measure.seconds = static_cast<double>(g_get_monotonic_time() - start) / G_USEC_PER_SEC;
    measure.peak_kib = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return text;
}

// Writes exactly megabytes * 2^20 bytes, the size check_complete expects. One patterned block is
// reused, with its first byte set to the block's number, so neighbouring megabytes differ.
void make_file(const std::string& path, long megabytes) {
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    std::ofstream out(path, std::ios::binary);
    for (long i = 0; i < megabytes; ++i) {
        block[0] = static_cast<char>(i);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// Needs at least one value, which main ensures by raising the repeat count to 1 or more. Nine
// values give index 4; four give the mean of indexes 1 and 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A figure for a file saved short would mean nothing: stop instead. The
// served file's size is in its name, in MB.
void check_complete(const std::string& path, const std::string& url) {
    // For a URL ending in /200.bin, strtol reads 200 and stops at the dot, so the saved file must
    // have 200 * 1048576 = 209715200 bytes.
    long megabytes = std::strtol(url.c_str() + url.rfind('/') + 1, nullptr, 10);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || info.st_size != megabytes * (1L << 20)) {
        std::fprintf(stderr, "%s was not saved whole\n", url.c_str());
        std::exit(1);
    }
    // Removing the file after the check keeps a later repetition from passing on an old copy.
    unlink(path.c_str());
}

// One download by curl into `folder`; its own measure of the transfer.
double time_curl(const std::string& url, const std::string& folder, long& peak_kib) {
    Measure curl;
    std::string out = folder + "/curl.bin";
    // With -o the body goes to the file, so standard output holds nothing but the -w figure:
    // curl's total time in seconds, without the start of its process.
    std::string seconds = run({"curl", "-s", "-o", out, "-w", "%{time_total}", url}, curl);
    peak_kib = std::max(peak_kib, curl.peak_kib);
    check_complete(out, url);
    return std::strtod(seconds.c_str(), nullptr);
}

// One download_file into `folder`, timed inside the downloading process.
double time_ours(const std::string& url, const std::string& folder, long& peak_kib) {
    Measure ours;
    // Starts this same program again; with its name that makes the five arguments by which main
    // recognises the --fetch mode.
    std::string reply = run({"/proc/self/exe", "--fetch", url, folder, "ours.bin"}, ours);
    double seconds = 0;
    long peak = 0;
    std::sscanf(reply.c_str(), "%lf %ld", &seconds, &peak);
    // Takes the peak the child reported for itself and keeps the largest over the repetitions.
    peak_kib = std::max(peak_kib, peak);
    check_complete(folder + "/ours.bin", url);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the sizes are read, since a downloading child shares this main and must
    // not start a benchmark of its own.
    if (argc == 5 && std::string(argv[1]) == "--fetch") {
        return fetch(argv[2], argv[3], argv[4]);
    }
    std::vector<long> sizes;
    int repeat = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        sizes.push_back(std::strtol(argv[i], nullptr, 10));
    }
    if (sizes.empty()) {
        sizes = {20, 200};
    }
    char* made = g_dir_make_tmp("kezo-download-bench-XXXXXX", nullptr);
    std::string root = made;
    g_free(made);
    std::string served = root + "/served";
    std::string saved = root + "/saved";
    g_mkdir_with_parents(served.c_str(), 0700);
    g_mkdir_with_parents(saved.c_str(), 0700);
    for (long size : sizes) {
        make_file(served + "/" + std::to_string(size) + ".bin", size);
    }

    int port_pipe[2];
    if (pipe(port_pipe) != 0) {
        return 1;
    }
    pid_t server = fork();
    if (server == 0) {
        close(port_pipe[0]);
        serve(served, port_pipe[1]);
    }
    // With the write end closed here, a server that dies before sending its port ends the read
    // with 0 bytes instead of leaving it waiting.
    close(port_pipe[1]);
    int port = 0;
    if (read(port_pipe[0], &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }

    std::printf("%6s %10s %10s %7s %15s %9s %9s\n", "size", "curl MB/s", "ours MB/s", "ratio",
                "ratio low-high", "curl MB", "ours MB");
    for (long size : sizes) {
        std::string url =
            "http://127.0.0.1:" + std::to_string(port) + "/" + std::to_string(size) + ".bin";
        std::vector<double> curl_times;
        std::vector<double> our_times;
        std::vector<double> ratios;
        long curl_peak = 0;
        long our_peak = 0;
        for (int round = 0; round < repeat; ++round) {
            double curl_seconds = 0;
            double our_seconds = 0;
            for (int side = 0; side < 2; ++side) {
                // Round 0 runs curl first and ours second; round 1 makes side 0 odd, so ours goes
                // first.
                if ((side + round) % 2 == 0) {
                    curl_seconds = time_curl(url, saved, curl_peak);
                } else {
                    our_seconds = time_ours(url, saved, our_peak);
                }
            }
            curl_times.push_back(curl_seconds);
            our_times.push_back(our_seconds);
            // Both sides move the same number of bytes, so curl's time over ours equals our
            // throughput over curl's: 0.10 s against 0.08 s gives 1.25, and above 1 means ours was
            // faster.
            ratios.push_back(curl_seconds / our_seconds);
        }
        // low and high point into ratios; they stay valid below because median sorts a copy.
        auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("%4ldMB %10.0f %10.0f %7.2f %8.2f-%-6.2f %9.1f %9.1f\n", size,
                    static_cast<double>(size) / median(curl_times),
                    static_cast<double>(size) / median(our_times), median(ratios), *low, *high,
                    static_cast<double>(curl_peak) / 1024, static_cast<double>(our_peak) / 1024);
        std::fflush(stdout);
        unlink((served + "/" + std::to_string(size) + ".bin").c_str());
    }
    // The server's loop does not end by itself, so it is stopped by signal and then reaped before
    // its folder is removed.
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::string command = "rm -rf '" + root + "'";
    (void)!system(command.c_str());
    return 0;
}
