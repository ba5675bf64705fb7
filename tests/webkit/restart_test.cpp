// The real start-up in child processes of this program: what one run leaves
// behind for the next, the timed fallback, and second launches.

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "background_child.h"
#include "manual_clock.h"
#include "scenario_support.h"
#include "support.h"

#include "vessa/timers.h"
// Last: the X11 headers define macros (Status, None) that our headers' names would meet.
#include "window_manager.h"

namespace kezo {
namespace {

using namespace std::chrono_literals;
using testing::BackgroundChild;
using testing::loaded;
using testing::main_of;
using testing::round_trip;
using testing::run_scenario;
using testing::say;
using testing::shown;
using testing::wait_until;

// ---- child side: each scenario runs the program's start-up and reports lines.

// The web view has finished (or given up on) loading `url`.
bool settled_on(vessa::App& app, const char* url) {
    auto view = main_of(app).webview();
    // Not loading is also true before a load has begun, so the address is compared too.
    // g_strcmp0() accepts the null address of a view that has loaded nothing.
    return view && !webkit_web_view_is_loading(view.get()) &&
           g_strcmp0(webkit_web_view_get_uri(view.get()), url) == 0;
}

// Runs the named scenario in the child. run_scenario() does not return, so a matching branch never
// falls into the next, and the end is reached only by an unknown name.
[[noreturn]] void scenario(const std::string& name) {
    using namespace std::chrono_literals;
    // Moves the shell's timers only in the scenarios that hand it to run_scenario(); the others
    // get a clock of their own that stands still.
    auto clock = std::make_shared<testing::ManualClock>();
    if (name == "blank_start") {
        // No clock is passed, so the timed fallback can't come due. Whatever shows the window here
        // must be the page load.
        run_scenario(testing::test_config([](KezoConfig& c) { c.windows[0].url = "about:blank"; }),
                     [](vessa::App& app) {
                         // The blank load has finished and its handler has run.
                         wait_until([&] { return settled_on(app, "about:blank"); });
                         round_trip();
                         say(std::string("visible_after_blank=") + (shown(app) ? "1" : "0"));
                         // The same view goes on to a real page, so the two reports differ only in
                         // what was loaded.
                         webkit_web_view_load_uri(main_of(app).webview().get(),
                                                  "kezotest://localhost/index.html");
                         say(std::string("visible_after_page=") +
                             (wait_until([&] { return shown(app); }) ? "1" : "0"));
                         app.exit(0);
                     });
    }
    if (name == "hang_start") {
        run_scenario(
            testing::test_config(
                [](KezoConfig& c) { c.windows[0].url = "kezotest://localhost/hang.html"; }),
            [clock](vessa::App& app) {
                // One millisecond short of the fallback. The round trip after it gives work
                // already queued a chance to run before the window is reported as hidden.
                clock->advance(2999ms);
                round_trip();
                say(std::string("shown_before_3s=") + (shown(app) ? "1" : "0"));
                clock->advance(1ms);
                // Reaches 3000 ms in all. There is no wait here: the window is expected to be
                // shown as soon as advance() returns.
                say(std::string("shown_at_3s=") + (shown(app) ? "1" : "0"));
                app.exit(0);
            },
            clock);
    }
    if (name == "close_early") {
        run_scenario(
            testing::test_config(),
            [clock](vessa::App& app) {
                // Keep the loop alive past the fallback although the window goes.
                g_application_hold(G_APPLICATION(app.gtk()));
                main_of(app).close();
                // The window must be gone before the clock moves, so that the fallback comes due
                // with nothing left to show.
                wait_until([&] { return !app.window("kezo"); });
                say(std::string("closed=") + (app.window("kezo") ? "0" : "1"));
                clock->advance(3s);
                round_trip();
                // This line gets out only if the process survived the fallback; the parent looks
                // for it as well as for the exit status.
                say("alive_after_fallback=1");
                // Pairs with the hold above, which kept the application from ending with its last
                // window.
                g_application_release(G_APPLICATION(app.gtk()));
                app.exit(0);
            },
            clock);
    }
    // Writer and reader share one start-up configuration, so they open the same page and differ
    // only in the script they run.
    if (name == "storage_write" || name == "storage_read") {
        run_scenario(testing::test_config(), [name](vessa::App& app) {
            // localStorage belongs to the origin of the loaded page, so the script has to wait for
            // it.
            wait_until([&] { return loaded(app); });
            WebKitWebView* view = main_of(app).webview().get();
            if (name == "storage_write") {
                testing::page_json(view,
                                   "localStorage.setItem('dozizoza-test', 'kept'); return 1;");
            } else {
                // The value is printed as JSON: a kept entry gives value="kept" with the quotes, a
                // lost one value=null.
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
            // The window manager carries out the resize and the move later. Closing before both
            // have taken effect could save the old geometry.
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
            wait_until([&] { return loaded(app); }, 120000);
            // The window manager places the window after it is mapped: wait
            // for the saved place, and report whatever came if it never does.
            GtkWindow* window = main_of(app).gtk_window().get();
            // Declared outside the wait so that the last values read survive it and can be
            // reported even when the wait fails.
            int w = 0, h = 0, x = 0, y = 0;
            wait_until([&] {
                gtk_window_get_size(window, &w, &h);
                gtk_window_get_position(window, &x, &y);
                return w == 900 && h == 600 && x == 120 && y == 90;
            });
            say("size=" + std::to_string(w) + "x" + std::to_string(h));
            say("position=" + std::to_string(x) + "," + std::to_string(y));
            app.exit(0);
        });
    }
    if (name == "stay" || name == "stay_multi") {
        // Runs until the test ends it with SIGTERM, so a later launch always
        // meets it.
        run_scenario(testing::test_config(
                         [name](KezoConfig& c) { c.multi_instance = name == "stay_multi"; }),
                     [name](vessa::App& app) {
                         wait_until([&] { return loaded(app); }, 120000);
                         vessa::WindowHandle window = main_of(app);
                         if (name == "stay") {
                             // The shell's clock stands still, so the reveal's
                             // own focus request never comes to undo this.
                             window.minimize();
                             // Minimizing is a request to the window manager, so the state is
                             // awaited before it is reported.
                             wait_until([&] { return window.is_minimized().value_or(false); });
                             say(std::string("minimized=") +
                                 (window.is_minimized().value_or(false) ? "1" : "0"));
                         }
                         // Said after the minimized line, so a parent that has seen this one can
                         // already find the other in the output, and starts its second launch only
                         // against a minimized window.
                         say("ready");
                         if (name == "stay") {
                             // Only a second launch brings it back; the
                             // deadline guards against a hang.
                             bool front = wait_until(
                                 [&] {
                                     // The defaults make an unanswered query count against
                                     // success: unknown visibility is taken as hidden, unknown
                                     // minimizing as minimized.
                                     return window.is_visible().value_or(false) &&
                                            !window.is_minimized().value_or(true) &&
                                            gtk_window_is_active(window.gtk_window().get());
                                 },
                                 120000);
                             say(std::string("front=") + (front ? "1" : "0"));
                             // Counted after the window came to the front, when the second launch
                             // has already had its effect.
                             say("windows=" + std::to_string(app.windows().all().size()));
                         }
                     });
    }
    std::fprintf(stderr, "[Kezo] unknown scenario %s\n", name.c_str());
    // A non-zero status makes a misspelt scenario name fail the parent's status check.
    std::exit(2);
}

// ---- parent side.

std::string read_file(const std::string& path) {
    // A missing file gives an empty string, which the callers' JSON checks then reject.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string state_file(const std::map<std::string, std::string>& env) {
    // at() throws if the variable is absent, so the map must come from fresh_user_dirs() or hold
    // the same key.
    return env.at("XDG_CONFIG_HOME") + "/com.kezo.a0a8705/.window-state.json";
}

TEST(StartPage, FinishedBlankLoadDoesNotRevealTheMainWindowTheRealPageDoes) {
    // Fresh folders keep state saved by other tests out of the child's start-up.
    testing::ChildOutput child = testing::run_child("blank_start", testing::fresh_user_dirs());
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_TRUE(child.has("visible_after_blank=0")) << child.out;
    EXPECT_TRUE(child.has("visible_after_page=1")) << child.out;
}

TEST(StartPage, NeverFinishingPageIsShownByTheFallbackAtThreeSeconds) {
    testing::ChildOutput child = testing::run_child("hang_start", testing::fresh_user_dirs());
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_TRUE(child.has("shown_before_3s=0")) << child.out;
    EXPECT_TRUE(child.has("shown_at_3s=1")) << child.out;
}

TEST(StartPage, ClosingBeforeTheFallbackDoesNotCrash) {
    testing::ChildOutput child = testing::run_child("close_early", testing::fresh_user_dirs());
    // A crash in the fallback would end the child with another status; the two lines below show
    // how far it got.
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_TRUE(child.has("closed=1")) << child.out;
    EXPECT_TRUE(child.has("alive_after_fallback=1")) << child.out;
}

TEST(Restart, LocalStorageIsReadBackInTheDataFolderNamedAfterTheProduct) {
    // Both children get this same map. The folders it names are all that links the two runs, so a
    // second fresh set would lose the stored value.
    auto env = testing::fresh_user_dirs();
    EXPECT_EQ(testing::run_child("storage_write", env).status, 0);
    EXPECT_TRUE(
        g_file_test((env["XDG_CONFIG_HOME"] + "/ombel-hollen").c_str(), G_FILE_TEST_IS_DIR));
    testing::ChildOutput second = testing::run_child("storage_read", env);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(second.has("value=\"kept\"")) << second.out;
}

TEST(Restart, WindowSizeAndPositionComeBack) {
    // Lives through both runs, as the child windows need it to be placed. Being declared first, it
    // is also destroyed last.
    testing::WindowManager window_manager;
    auto env = testing::fresh_user_dirs();
    testing::ChildOutput first = testing::run_child("state_write", env);
    EXPECT_EQ(first.status, 0) << first.err;
    // With exceptions turned off, bad or empty text gives a discarded value that is not an object,
    // so the assertion below stops the test before anything is indexed.
    nlohmann::json saved = nlohmann::json::parse(read_file(state_file(env)), nullptr, false);
    ASSERT_TRUE(saved.is_object()) << read_file(state_file(env));
    EXPECT_EQ(saved["kezo"]["width"], 900);
    EXPECT_EQ(saved["kezo"]["height"], 600);

    // The position is checked only here, by where the window really appears, not by how the file
    // stores it.
    testing::ChildOutput second = testing::run_child("state_read", env);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(second.has("size=900x600")) << second.out;
    EXPECT_TRUE(second.has("position=120,90")) << second.out;
}

TEST(Restart, DamagedStateFileIsReportedIgnoredAndReplaced) {
    auto env = testing::fresh_user_dirs();
    std::string path = state_file(env);
    // No run has made this folder yet, and g_file_set_contents() does not create missing folders.
    g_mkdir_with_parents((env["XDG_CONFIG_HOME"] + "/com.kezo.a0a8705").c_str(), 0700);
    // The text breaks off inside the object, so it can't be parsed. The -1 means that it is
    // measured up to its terminating zero.
    g_file_set_contents(path.c_str(), "{\"kezo\": {\"width\": 9", -1, nullptr);
    // The stored value is of no interest here; the scenario serves as an ordinary start and exit
    // that reads the state file and writes it again.
    testing::ChildOutput child = testing::run_child("storage_read", env);
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_NE(child.err.find("[Kezo] Ignoring the damaged window state file"), std::string::npos)
        << child.err;
    nlohmann::json replaced = nlohmann::json::parse(read_file(path), nullptr, false);
    // Finding valid JSON with the window's entry shows that the run wrote the file anew, as the
    // broken text has neither.
    EXPECT_TRUE(replaced.is_object() && replaced.contains("kezo")) << read_file(path);
}

TEST(SecondLaunch, MakesNoSecondWindowAndBringsTheFirstToTheFront) {
    testing::WindowManager window_manager;
    auto env = testing::fresh_user_dirs();
    BackgroundChild first("stay", env);
    // The second launch must not begin before the first is up and minimized, or it could become
    // the main instance itself.
    ASSERT_TRUE(first.wait_for_line("ready")) << first.out();
    EXPECT_NE(first.out().find("minimized=1"), std::string::npos) << first.out();
    testing::ChildOutput second = testing::run_child("stay", env);
    EXPECT_EQ(second.status, 0) << second.err;
    // The scenario prints this line from inside its own running application, so its absence shows
    // that the second process handed over and ended.
    EXPECT_FALSE(second.has("ready")) << "the second launch ran a window of its own: " << second.out
                                      << " / first: " << first.out();
    EXPECT_TRUE(first.wait_for_line("front=1")) << first.out();
    EXPECT_TRUE(first.wait_for_line("windows=1")) << first.out();
    // The first process is still running after its reports; terminate() ends it and gives its exit
    // status.
    EXPECT_EQ(first.terminate(), 0);
}

TEST(SecondLaunch, WithMultiInstanceASecondProcessRuns) {
    auto env = testing::fresh_user_dirs();
    BackgroundChild first("stay_multi", env);
    ASSERT_TRUE(first.wait_for_line("ready")) << first.out();
    // Started with the same folders while the first is still running; without that overlap a
    // second "ready" would prove nothing.
    BackgroundChild second("stay_multi", env);
    EXPECT_TRUE(second.wait_for_line("ready")) << second.out();
    EXPECT_EQ(second.terminate(), 0);
    EXPECT_EQ(first.terminate(), 0);
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    // The same program is parent and child: started with --scenario=NAME it runs that scenario,
    // otherwise the tests, which start such children.
    return kezo::testing::scenario_main(argc, argv, &kezo::scenario);
}
