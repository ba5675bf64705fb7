#pragma once

// This test program run in the background in a scenario's role: its output
// is read as it comes, and lines can be handed to its standard input.

#include <chrono>
#include <map>
#include <string>
#include <vector>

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
        g_spawn_async_with_pipes(nullptr, argv_c.data(), envp_c.data(), G_SPAWN_DO_NOT_REAP_CHILD,
                                 nullptr, nullptr, &pid_, &in_fd_, &out_fd_, &err_fd_, nullptr);
    }
    ~BackgroundChild() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {in_fd_, out_fd_, err_fd_}) {
            if (fd >= 0) {
                close(fd);
            }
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
    const std::string& err() const { return err_; }

  private:
    // Waits a moment for output on either pipe; false once both have ended.
    bool read_some() {
        fd_set set;
        FD_ZERO(&set);
        int highest = -1;
        for (int fd : {out_fd_, err_fd_}) {
            if (fd >= 0) {
                FD_SET(fd, &set);
                highest = std::max(highest, fd);
            }
        }
        if (highest < 0) {
            return false;
        }
        timeval wait{0, 50000};
        if (select(highest + 1, &set, nullptr, nullptr, &wait) <= 0) {
            return true;
        }
        for (auto [fd, text] : {std::pair{&out_fd_, &out_}, std::pair{&err_fd_, &err_}}) {
            if (*fd >= 0 && FD_ISSET(*fd, &set)) {
                char buffer[512];
                ssize_t got = read(*fd, buffer, sizeof buffer);
                if (got <= 0) {
                    close(*fd);
                    *fd = -1;
                } else {
                    text->append(buffer, static_cast<size_t>(got));
                }
            }
        }
        return true;
    }

    GPid pid_ = 0;
    int in_fd_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string out_;
    std::string err_;
};

}  // namespace kezo::testing
