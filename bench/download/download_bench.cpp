// Measures download_file against `curl -o` on the same local files: transfer
// throughput (the ratio is the figure) and peak memory, which must not grow
// with the file's size. Usage: download_bench [MB ...]   (default: 20 200)
//
// The server runs in a child process so that neither side pays for it; each
// download runs in a fresh process so its peak resident size is its own.

#include <sys/resource.h>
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

struct Measure {
    double seconds = 0;
    long peak_kib = 0;
};

class QuietWindow : public kezo::DownloadWindow {
  public:
    vessa::Status evaluate_script(const std::string&) override { return vessa::success(); }
    std::optional<std::string> current_url() override { return std::nullopt; }
    void cookies_for(const std::string&,
                     std::function<void(std::vector<kezo::Cookie>)> done) override {
        done({});
    }
};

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

long peak_kib_of_self() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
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
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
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
    wait4(child, &status, 0, &usage);
    measure.seconds = static_cast<double>(g_get_monotonic_time() - start) / G_USEC_PER_SEC;
    measure.peak_kib = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return text;
}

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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--fetch") {
        return fetch(argv[2], argv[3], argv[4]);
    }
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) {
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
    close(port_pipe[1]);
    int port = 0;
    if (read(port_pipe[0], &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }

    std::printf("%8s %12s %12s %7s %14s %14s\n", "size", "curl MB/s", "ours MB/s", "ratio",
                "curl peak MB", "ours peak MB");
    const int kRounds = 3;
    for (long size : sizes) {
        std::string url =
            "http://127.0.0.1:" + std::to_string(port) + "/" + std::to_string(size) + ".bin";
        std::vector<double> curl_times;
        std::vector<double> our_times;
        long curl_peak = 0;
        long our_peak = 0;
        for (int round = 0; round < kRounds; ++round) {
            Measure curl;
            std::string out = saved + "/curl.bin";
            std::string curl_time =
                run({"curl", "-s", "-o", out, "-w", "%{time_total}", url}, curl);
            curl_times.push_back(std::strtod(curl_time.c_str(), nullptr));
            curl_peak = std::max(curl_peak, curl.peak_kib);
            unlink(out.c_str());

            Measure ours;
            std::string reply = run({"/proc/self/exe", "--fetch", url, saved, "ours.bin"}, ours);
            double seconds = 0;
            long peak = 0;
            std::sscanf(reply.c_str(), "%lf %ld", &seconds, &peak);
            our_times.push_back(seconds);
            our_peak = std::max(our_peak, peak);
            unlink((saved + "/ours.bin").c_str());
        }
        std::sort(curl_times.begin(), curl_times.end());
        std::sort(our_times.begin(), our_times.end());
        double curl_rate = static_cast<double>(size) / curl_times[kRounds / 2];
        double our_rate = static_cast<double>(size) / our_times[kRounds / 2];
        std::printf("%6ldMB %12.0f %12.0f %7.2f %14.1f %14.1f\n", size, curl_rate, our_rate,
                    our_rate / curl_rate, static_cast<double>(curl_peak) / 1024,
                    static_cast<double>(our_peak) / 1024);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::string command = "rm -rf '" + root + "'";
    (void)!system(command.c_str());
    return 0;
}
