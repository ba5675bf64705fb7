#pragma once

// This test program run in the background in a scenario's role: its output
// is read as it comes, and lines can be handed to its standard input. Its
// standard error goes to a file, so a child that writes much while the test
// waits on something else never blocks on a full pipe.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support.h"

namespace kezo::testing {

class BackgroundChild {
  public:
    BackgroundChild(const std::string& scenario, const std::map<std::string, std::string>& env) {
        std::vector<std::string> argv = {self_path(), "--scenario=" + scenario};
        std::vector<std::string> envp = child_env(env);
        auto argv_c = c_strings(argv);
        auto envp_c = c_strings(envp);
        g_autofree gchar* err_path = nullptr;
        int err_fd = g_file_open_tmp("kezo-child-err-XXXXXX", &err_path, nullptr);
        if (err_path != nullptr) {
            err_path_ = err_path;
        }
        g_spawn_async_with_pipes_and_fds(
            nullptr, argv_c.data(), envp_c.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, -1,
            -1, err_fd, nullptr, nullptr, 0, &pid_, &in_fd_, &out_fd_, nullptr, nullptr);
        if (err_fd >= 0) {
            close(err_fd);
        }
    }
    ~BackgroundChild() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {in_fd_, out_fd_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        if (!err_path_.empty()) {
            g_unlink(err_path_.c_str());
        }
    }
    BackgroundChild(const BackgroundChild&) = delete;
    BackgroundChild& operator=(const BackgroundChild&) = delete;

    // Reads the child's output until `line` came; the deadline only guards
    // against a hang.
    bool wait_for_line(const std::string& line, int timeout_ms = kHangGuardMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (out_.find(line + "\n") == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline || !read_some()) {
                return out_.find(line + "\n") != std::string::npos;
            }
        }
        return true;
    }
    void send_line(const std::string& line) {
        std::string text = line + "\n";
        (void)!write(in_fd_, text.data(), text.size());
    }
    // Asks the child to end as the desktop does, then waits for it.
    int terminate() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
        }
        return wait_exit();
    }
    // Reads everything up to the child's end and gives its exit status.
    int wait_exit() {
        wait_for_line("\x01never");
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& out() const { return out_; }
    // What the child wrote to standard error so far.
    std::string err() const {
        g_autofree gchar* text = nullptr;
        if (err_path_.empty() || !g_file_get_contents(err_path_.c_str(), &text, nullptr, nullptr)) {
            return "";
        }
        return text;
    }

  private:
    // Waits a moment for output; false once it has ended.
    bool read_some() {
        if (out_fd_ < 0) {
            return false;
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(out_fd_, &set);
        timeval wait{0, 50000};
        if (select(out_fd_ + 1, &set, nullptr, nullptr, &wait) <= 0) {
            return true;
        }
        char buffer[512];
        ssize_t got = read(out_fd_, buffer, sizeof buffer);
        if (got <= 0) {
            close(out_fd_);
            out_fd_ = -1;
            return false;
        }
        out_.append(buffer, static_cast<size_t>(got));
        return true;
    }

    GPid pid_ = 0;
    int in_fd_ = -1;
    int out_fd_ = -1;
    std::string err_path_;
    std::string out_;
};

}  // namespace kezo::testing
