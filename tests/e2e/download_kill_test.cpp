// The real program, built with a web start page, killed with SIGKILL in the
// middle of a download the engine makes for a page: the download's name never
// appears, and what the engine wrote under hidden names goes at the next
// start. The page comes from a loopback server of this test, whose address
// the program reads from its last-address file as a user's earlier run would
// have left it.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "app/download/download_file_store.h"
#include "webkit/download_support.h"

namespace kezo {
namespace {

using testing::RawServer;
using testing::ScratchFolder;

constexpr char kAppData[] = "/data/com.kezo.a0a8705";
constexpr std::size_t kSentBytes = 1000000;

std::string http_reply(const std::string& head, const std::string& body) {
    return "HTTP/1.1 200 OK\r\n" + head + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// A page that goes to a file the server sends as an attachment: the engine
// saves such a response itself, whatever the page scripts do with links.
const std::string kDownloadPage =
    http_reply("Content-Type: text/html\r\n",
               "<!doctype html><title>Downloads</title>"
               "<script>addEventListener('load', () => { location.href = '/big.bin'; });</script>");
const std::string kPlainPage =
    http_reply("Content-Type: text/html\r\n", "<!doctype html><title>Plain</title><p>plain");
// Announces 50 MB, sends the first megabyte and then nothing more.
const std::string kStalledBody =
    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 50000000\r\n"
    "Content-Disposition: attachment; filename=big.bin\r\n\r\n" +
    std::string(kSentBytes, 'b');

// Polls `done` (a look at files another process writes) for up to `seconds`.
bool eventually(const std::function<bool()>& done, int seconds = 60) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        g_usleep(20000);
    }
    return true;
}

// The program with its user folders under `home_base`; its standard error
// goes to the test's.
class Program {
  public:
    explicit Program(const std::string& base) {
        std::vector<std::string> env;
        gchar** current = g_get_environ();
        for (const char* name :
             {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
            current = g_environ_unsetenv(current, name);
        }
        const std::map<std::string, std::string> folders = {{"HOME", base + "/home"},
                                                            {"XDG_CONFIG_HOME", base + "/config"},
                                                            {"XDG_DATA_HOME", base + "/data"},
                                                            {"XDG_CACHE_HOME", base + "/cache"}};
        for (const auto& [name, value] : folders) {
            current = g_environ_setenv(current, name.c_str(), value.c_str(), TRUE);
        }
        gchar* argv[] = {const_cast<gchar*>(KEZO_WEB_START), nullptr};
        GError* error = nullptr;
        if (!g_spawn_async(base.c_str(), argv, current, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                           &pid_, &error)) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        g_strfreev(current);
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    GPid pid() const { return pid_; }
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    // Sends `signal` and gives the exit status (128 + signal when killed).
    int end_with(int signal) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    GPid pid_ = 0;
};

// This test is the subreaper of what the program starts: once the program is
// killed, its web processes become children of the test, which waits for
// them, so nothing of the killed run still writes when the next one starts.
bool descendants_ended() {
    return eventually([] {
        for (;;) {
            pid_t ended = waitpid(-1, nullptr, WNOHANG);
            if (ended < 0) {
                return true;  // no children left
            }
            if (ended == 0) {
                return false;
            }
        }
    });
}

std::uintmax_t bytes_in(const std::string& folder) {
    std::uintmax_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code size_error;
        std::uintmax_t size = entry.file_size(size_error);
        total += size_error ? 0 : size;
    }
    return total;
}

void write_file(const std::string& path, const std::string& text) {
    ASSERT_TRUE(g_file_set_contents(path.c_str(), text.c_str(), -1, nullptr)) << path;
}

// The processes whose parent is `pid`.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        gchar* stat = nullptr;
        std::string path = entry.path().string() + "/stat";
        if (!g_file_get_contents(path.c_str(), &stat, nullptr, nullptr)) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold anything but the last ')'.
        const char* after_name = std::strrchr(stat, ')');
        int parent = 0;
        if (after_name != nullptr && std::sscanf(after_name + 1, " %*c %d", &parent) == 1 &&
            parent == pid) {
            children.push_back(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
        }
        g_free(stat);
    }
    return children;
}

struct Kill {
    const char* name;
    // Its web processes too, before the program: as when the whole session
    // or the machine goes, and nothing of the engine can clean up.
    bool web_processes_too;
};

TEST(KilledDuringAnEngineDownload, NoFileHasItsNameAndTheNextStartRemovesWhatWasLeft) {
    for (const Kill& kill_case : {Kill{"the program", false}, Kill{"all its processes", true}}) {
        SCOPED_TRACE(kill_case.name);
        RawServer server({{"/start.html", {kDownloadPage, 0}},
                          {"/plain.html", {kPlainPage, 0}},
                          {"/big.bin", {kStalledBody, 120000}}});
        ScratchFolder base;
        ScratchFolder downloads;
        for (const char* folder : {"/home", "/config", "/cache", kAppData}) {
            g_mkdir_with_parents((base.path() + folder).c_str(), 0700);
        }
        write_file(base.path() + "/config/user-dirs.dirs",
                   "XDG_DOWNLOAD_DIR=\"" + downloads.path() + "\"\n");
        std::string last_url = base.path() + kAppData + "/last-url.txt";
        write_file(last_url, server.url("/start.html"));
        // What a save of the last address that was killed would have left.
        write_file(last_url + ".Ab12Cd", "http://127.0.");

        {
            Program program(base.path());
            // The engine writes what has come so far: the first megabyte.
            ASSERT_TRUE(eventually([&] { return bytes_in(downloads.path()) >= kSentBytes; }))
                << "the download never got going; requests for the page: "
                << server.requests("/start.html")
                << ", for the file: " << server.requests("/big.bin");
            for (const std::string& name : downloads.entries()) {
                EXPECT_TRUE(is_hidden_download_name(name)) << name;
            }
            EXPECT_FALSE(g_file_test((last_url + ".Ab12Cd").c_str(), G_FILE_TEST_EXISTS));
            if (kill_case.web_processes_too) {
                for (pid_t child : children_of(program.pid())) {
                    kill(child, SIGKILL);
                }
            }
            EXPECT_EQ(program.end_with(SIGKILL), 128 + SIGKILL);
        }
        ASSERT_TRUE(descendants_ended()) << "the killed program's web processes did not end";
        std::set<std::string> left = downloads.entries();
        for (const std::string& name : left) {
            EXPECT_TRUE(is_hidden_download_name(name)) << name;
        }
        if (kill_case.web_processes_too) {
            EXPECT_FALSE(left.empty()) << "nothing was left for the next start to remove";
        }

        // The next start opens a page that downloads nothing.
        write_file(last_url, server.url("/plain.html"));
        Program again(base.path());
        EXPECT_TRUE(eventually([&] { return downloads.entries().empty(); }))
            << "left: " << ::testing::PrintToString(downloads.entries());
        EXPECT_TRUE(
            eventually([&] { return server.requests("/plain.html") > 0 || !again.running(); }));
        EXPECT_EQ(again.end_with(SIGTERM), 0);
        EXPECT_TRUE(downloads.entries().empty());
        EXPECT_EQ(server.requests("/big.bin"), 1);
        ASSERT_TRUE(descendants_ended());
    }
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
