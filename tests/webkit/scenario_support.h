#pragma once

// The child side of tests that run the real start-up in a child process of
// the test program: the scenario's run and what it asks of the main window.

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "manual_clock.h"
#include "support.h"
#include "vessa/timers.h"

namespace kezo::testing {

inline vessa::WindowHandle main_of(vessa::App& app) {
    return app.window("kezo").value_or(vessa::WindowHandle());
}

inline bool shown(vessa::App& app) {
    return main_of(app).is_visible().value_or(false);
}

// Shown with its page loaded.
inline bool loaded(vessa::App& app) {
    auto view = main_of(app).webview();
    return view && shown(app) && !webkit_web_view_is_loading(view.get());
}

// Says "visible.N=1" or "visible.N=0" at each change of the window's
// visibility, numbered so that the parent can wait for each one.
inline void report_visibility(GtkWindow* window) {
    static int changes = 0;
    auto say_visibility = +[](GtkWidget* widget, gpointer) {
        say("visible." + std::to_string(++changes) + "=" +
            (gtk_widget_get_visible(widget) ? "1" : "0"));
    };
    g_signal_connect(window, "show", G_CALLBACK(say_visibility), nullptr);
    g_signal_connect(window, "hide", G_CALLBACK(say_visibility), nullptr);
}

// Runs `body` inside the running event loop, once the setup hook is done.
// The shell's clock is `clock`: it moves only when the scenario advances it.
[[noreturn]] inline void run_scenario(
    StartupConfig config, std::function<void(vessa::App&)> body,
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>()) {
    RunHooks hooks =
        test_hooks([body](vessa::App& app) { vessa::run_on_main([&app, body] { body(app); }); });
    hooks.clock = std::move(clock);
    run_application(std::move(config), test_context(), std::move(hooks));
}

// The test program's main: in a child started with "--scenario=NAME" it runs
// that scenario, else the tests.
inline int scenario_main(int argc, char** argv, void (*scenario)(const std::string& name)) {
    if (argc > 1 && std::strncmp(argv[1], "--scenario=", 11) == 0) {
        scenario(argv[1] + 11);
    }
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace kezo::testing
