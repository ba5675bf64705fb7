#pragma once

// The program's main window showing the built-in game page, for the tests
// that ask the game itself questions.

#include <string>

#include <gtest/gtest.h>

#include "support.h"

namespace kezo::testing {

// The program's start-up with the game page as the main window's start page,
// on user folders of this test program's own: the game keeps its profiles
// and settings in the page's storage, and game tests running at the same
// time must not see each other's.
inline vessa::App& start_on_game_page() {
    for (const auto& [name, value] : fresh_user_dirs()) {
        if (name != "HOME") {
            g_setenv(name.c_str(), value.c_str(), TRUE);
        }
    }
    return start_in_process(
        test_config([](KezoConfig& c) { c.windows[0].url = "vessa://localhost/game.html"; }));
}

// The main window's web view once the game page has run its script far
// enough that `name` is a function.
inline WebKitWebView* game_view(vessa::App& app, const std::string& name) {
    std::optional<vessa::WindowHandle> window = app.window("kezo");
    EXPECT_TRUE(window);
    if (!window) {
        return nullptr;
    }
    auto view = window->webview();
    std::string probe = "return typeof " + name + ";";
    bool ready = wait_until([&] {
        return view && !webkit_web_view_is_loading(view.get()) &&
               page_json(view.get(), probe) == "\"function\"";
    });
    EXPECT_TRUE(ready) << "the game page did not load";
    return ready ? view.get() : nullptr;
}

}  // namespace kezo::testing
