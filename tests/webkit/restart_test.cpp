// The real start-up in child processes of this program: what one run leaves
// behind for the next, the timed fallback, and second launches.

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support.h"
#include "vessa/timers.h"

namespace kezo {
namespace {

using namespace std::chrono_literals;
using testing::say;
using testing::wait_until;

// ---- child side: each scenario runs the program's start-up and reports lines.

vessa::WindowHandle main_of(vessa::App& app) {
    return app.window("kezo").value_or(vessa::WindowHandle());
}

bool shown(vessa::App& app) {
    return main_of(app).is_visible().value_or(false);
}

bool loaded(vessa::App& app) {
    auto view = main_of(app).webview();
    return view && shown(app) && !webkit_web_view_is_loading(view.get());
}

// Runs `body` inside the running event loop, once the setup hook is done.
[[noreturn]] void run_scenario(StartupConfig config, std::function<void(vessa::App&)> body) {
    run_application(std::move(config), testing::test_context(),
                    testing::test_hooks([body](vessa::App& app) {
                        vessa::run_on_main([&app, body] { body(app); });
                    }));
}

[[noreturn]] void scenario(const std::string& name) {
    auto started = std::chrono::steady_clock::now();
    auto elapsed_ms = [started] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - started)
            .count();
    };
    if (name == "blank_start") {
        run_scenario(testing::test_config([](KezoConfig& c) { c.windows[0].url = "about:blank"; }),
                     [](vessa::App& app) {
                         wait_until([&] { return false; }, 1500);
                         say(std::string("visible_after_blank=") + (shown(app) ? "1" : "0"));
                         webkit_web_view_load_uri(main_of(app).webview().get(),
                                                  "kezotest://localhost/index.html");
                         say(std::string("visible_after_page=") +
                             (wait_until([&] { return shown(app); }, 1200) ? "1" : "0"));
                         app.exit(0);
                     });
    }
    if (name == "hang_start") {
        run_scenario(testing::test_config([](KezoConfig& c) {
                         c.windows[0].url = "kezotest://localhost/hang.html";
                     }),
                     [elapsed_ms](vessa::App& app) {
                         bool visible = wait_until([&] { return shown(app); }, 6000);
                         say("shown=" + std::string(visible ? "1" : "0"));
                         say("shown_after_ms=" + std::to_string(elapsed_ms()));
                         app.exit(0);
                     });
    }
    if (name == "close_early") {
        run_scenario(testing::test_config(), [](vessa::App& app) {
            // Keep the loop alive past the fallback although the window goes.
            g_application_hold(G_APPLICATION(app.gtk()));
            main_of(app).close();
            wait_until([&] { return !app.window("kezo"); }, 2000);
            say(std::string("closed=") + (app.window("kezo") ? "0" : "1"));
            wait_until([] { return false; }, 3500);
            say("alive_after_fallback=1");
            g_application_release(G_APPLICATION(app.gtk()));
            app.exit(0);
        });
    }
    if (name == "storage_write" || name == "storage_read") {
        run_scenario(testing::test_config(), [name](vessa::App& app) {
            wait_until([&] { return loaded(app); });
            WebKitWebView* view = main_of(app).webview().get();
            if (name == "storage_write") {
                testing::page_json(view,
                                   "localStorage.setItem('dozizoza-test', 'kept'); return 1;");
            } else {
                say("value=" +
                    testing::page_json(view, "return localStorage.getItem('dozizoza-test');")
                        .value_or("(failed)"));
            }
            app.exit(0);
        });
    }
    if (name == "state_write") {
        run_scenario(testing::test_config(), [](vessa::App& app) {
            wait_until([&] { return loaded(app); });
            GtkWindow* window = main_of(app).gtk_window().get();
            gtk_window_resize(window, 900, 600);
            gtk_window_move(window, 120, 90);
            wait_until([&] {
                int w = 0, h = 0, x = 0, y = 0;
                gtk_window_get_size(window, &w, &h);
                gtk_window_get_position(window, &x, &y);
                return w == 900 && h == 600 && x == 120 && y == 90;
            });
            // The last window going ends the application.
            main_of(app).close();
        });
    }
    if (name == "state_read") {
        run_scenario(testing::test_config(), [](vessa::App& app) {
            wait_until([&] { return loaded(app); });
            wait_until([] { return false; }, 300);
            int w = 0, h = 0, x = 0, y = 0;
            gtk_window_get_size(main_of(app).gtk_window().get(), &w, &h);
            gtk_window_get_position(main_of(app).gtk_window().get(), &x, &y);
            say("size=" + std::to_string(w) + "x" + std::to_string(h));
            say("position=" + std::to_string(x) + "," + std::to_string(y));
            app.exit(0);
        });
    }
    if (name == "stay" || name == "stay_multi") {
        run_scenario(testing::test_config(
                         [name](KezoConfig& c) { c.multi_instance = name == "stay_multi"; }),
                     [name](vessa::App& app) {
                         wait_until([&] { return loaded(app); });
                         vessa::WindowHandle window = main_of(app);
                         if (name == "stay") {
                             // Past the reveal's own focus request.
                             wait_until([] { return false; }, 300);
                             window.minimize();
                             wait_until([&] { return window.is_minimized().value_or(false); },
                                        3000);
                             wait_until([] { return false; }, 500);
                             say(std::string("minimized=") +
                                 (window.is_minimized().value_or(false) ? "1" : "0"));
                         }
                         say("ready");
                         bool front = wait_until(
                             [&] {
                                 return window.is_visible().value_or(false) &&
                                        !window.is_minimized().value_or(true) &&
                                        gtk_window_is_active(window.gtk_window().get());
                             },
                             name == "stay" ? 15000 : 4000);
                         if (name == "stay") {
                             say(std::string("front=") + (front ? "1" : "0"));
                         }
                         say("windows=" + std::to_string(app.windows().all().size()));
                         app.exit(0);
                     });
    }
    std::fprintf(stderr, "[Kezo] unknown scenario %s\n", name.c_str());
    std::exit(2);
}

// ---- parent side.

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string state_file(const std::map<std::string, std::string>& env) {
    return env.at("XDG_CONFIG_HOME") + "/com.kezo.a0a8705/.window-state.json";
}

// A window manager, for minimizing and focus; ended by its own pid.
class WindowManager {
  public:
    WindowManager() {
        gchar* argv[] = {const_cast<gchar*>("openbox"), nullptr};
        g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &pid_,
                      nullptr);
        testing::pump_for(700);
    }
    ~WindowManager() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

  private:
    GPid pid_ = 0;
};

// A child that runs in the background; its output is read as it comes.
class BackgroundChild {
  public:
    BackgroundChild(const std::string& scenario, const std::map<std::string, std::string>& env) {
        std::vector<std::string> argv = {testing::self_path(), "--scenario=" + scenario};
        std::vector<std::string> envp = testing::child_env(env);
        auto argv_c = testing::c_strings(argv);
        auto envp_c = testing::c_strings(envp);
        g_spawn_async_with_pipes(nullptr, argv_c.data(), envp_c.data(), G_SPAWN_DO_NOT_REAP_CHILD,
                                 nullptr, nullptr, &pid_, nullptr, &out_fd_, nullptr, nullptr);
    }
    ~BackgroundChild() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_fd_ >= 0) {
            close(out_fd_);
        }
    }
    bool wait_for_line(const std::string& line, int timeout_ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (out_.find(line + "\n") != std::string::npos) {
                return true;
            }
            fd_set set;
            FD_ZERO(&set);
            FD_SET(out_fd_, &set);
            timeval wait{0, 50000};
            if (select(out_fd_ + 1, &set, nullptr, nullptr, &wait) > 0) {
                char buffer[512];
                ssize_t got = read(out_fd_, buffer, sizeof buffer);
                if (got <= 0) {
                    return out_.find(line + "\n") != std::string::npos;
                }
                out_.append(buffer, static_cast<size_t>(got));
            }
        }
        return false;
    }
    int wait_exit() {
        wait_for_line("\x01never", 20000);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& out() const { return out_; }

  private:
    GPid pid_ = 0;
    int out_fd_ = -1;
    std::string out_;
};

TEST(StartPage, FinishedBlankLoadDoesNotRevealTheMainWindowTheRealPageDoes) {
    testing::ChildOutput child = testing::run_child("blank_start", testing::fresh_user_dirs());
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_TRUE(child.has("visible_after_blank=0")) << child.out;
    EXPECT_TRUE(child.has("visible_after_page=1")) << child.out;
}

TEST(StartPage, NeverFinishingPageIsShownByTheFallbackAtAboutThreeSeconds) {
    testing::ChildOutput child = testing::run_child("hang_start", testing::fresh_user_dirs());
    EXPECT_EQ(child.status, 0) << child.err;
    ASSERT_TRUE(child.has("shown=1")) << child.out;
    auto at = child.out.find("shown_after_ms=");
    long ms = std::stol(child.out.substr(at + std::strlen("shown_after_ms=")));
    EXPECT_GE(ms, 2900);
    EXPECT_LE(ms, 4500);
}

TEST(StartPage, ClosingBeforeTheFallbackDoesNotCrash) {
    testing::ChildOutput child = testing::run_child("close_early", testing::fresh_user_dirs());
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_TRUE(child.has("closed=1")) << child.out;
    EXPECT_TRUE(child.has("alive_after_fallback=1")) << child.out;
}

TEST(Restart, LocalStorageIsReadBackInTheDataFolderNamedAfterTheProduct) {
    auto env = testing::fresh_user_dirs();
    EXPECT_EQ(testing::run_child("storage_write", env).status, 0);
    EXPECT_TRUE(
        g_file_test((env["XDG_CONFIG_HOME"] + "/ombel-hollen").c_str(), G_FILE_TEST_IS_DIR));
    testing::ChildOutput second = testing::run_child("storage_read", env);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(second.has("value=\"kept\"")) << second.out;
}

TEST(Restart, WindowSizeAndPositionComeBack) {
    WindowManager window_manager;
    auto env = testing::fresh_user_dirs();
    testing::ChildOutput first = testing::run_child("state_write", env);
    EXPECT_EQ(first.status, 0) << first.err;
    nlohmann::json saved = nlohmann::json::parse(read_file(state_file(env)), nullptr, false);
    ASSERT_TRUE(saved.is_object()) << read_file(state_file(env));
    EXPECT_EQ(saved["kezo"]["width"], 900);
    EXPECT_EQ(saved["kezo"]["height"], 600);

    testing::ChildOutput second = testing::run_child("state_read", env);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(second.has("size=900x600")) << second.out;
    EXPECT_TRUE(second.has("position=120,90")) << second.out;
}

TEST(Restart, DamagedStateFileIsReportedIgnoredAndReplaced) {
    auto env = testing::fresh_user_dirs();
    std::string path = state_file(env);
    g_mkdir_with_parents((env["XDG_CONFIG_HOME"] + "/com.kezo.a0a8705").c_str(), 0700);
    g_file_set_contents(path.c_str(), "{\"kezo\": {\"width\": 9", -1, nullptr);
    testing::ChildOutput child = testing::run_child("storage_read", env);
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_NE(child.err.find("[Kezo] Ignoring the damaged window state file"), std::string::npos)
        << child.err;
    nlohmann::json replaced = nlohmann::json::parse(read_file(path), nullptr, false);
    EXPECT_TRUE(replaced.is_object() && replaced.contains("kezo")) << read_file(path);
}

TEST(SecondLaunch, MakesNoSecondWindowAndBringsTheFirstToTheFront) {
    WindowManager window_manager;
    auto env = testing::fresh_user_dirs();
    BackgroundChild first("stay", env);
    ASSERT_TRUE(first.wait_for_line("ready", 15000)) << first.out();
    EXPECT_NE(first.out().find("minimized=1"), std::string::npos) << first.out();
    auto started = std::chrono::steady_clock::now();
    testing::ChildOutput second = testing::run_child("stay", env);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_FALSE(second.has("ready")) << "the second launch ran a window of its own: " << second.out
                                      << " / first: " << first.out();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(first.wait_for_line("front=1", 15000)) << first.out();
    EXPECT_EQ(first.wait_exit(), 0);
    EXPECT_NE(first.out().find("windows=1"), std::string::npos) << first.out();
}

TEST(SecondLaunch, WithMultiInstanceASecondProcessRuns) {
    auto env = testing::fresh_user_dirs();
    BackgroundChild first("stay_multi", env);
    ASSERT_TRUE(first.wait_for_line("ready", 15000)) << first.out();
    BackgroundChild second("stay_multi", env);
    EXPECT_TRUE(second.wait_for_line("ready", 15000)) << second.out();
    EXPECT_EQ(second.wait_exit(), 0);
    EXPECT_EQ(first.wait_exit(), 0);
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    if (argc > 1 && std::strncmp(argv[1], "--scenario=", 11) == 0) {
        kezo::scenario(argv[1] + 11);
    }
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
