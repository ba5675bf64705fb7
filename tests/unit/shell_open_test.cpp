/*
 * Sends page commands to the shell plug-in and checks which addresses reach the launcher and what
 * answer comes back. Harness builds the plug-in and an Invocation for each call and records
 * launches and answers in two vectors. Every scenario gets its own Harness, so counts start at
 * zero. The answers can be read as soon as call returns, because call holds the default GLib main
 * context while the plug-in runs.
 */
#include "vessa/shell_open.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vessa {
namespace {

using nlohmann::json;

struct Answer {
    bool ok = false;
    json payload;
};

// Runs one call through the plug-in with a launcher that only records.
struct Harness {
    // Addresses in the order the launcher received them; empty means that nothing was opened.
    std::vector<std::string> launched;
    std::vector<Answer> answers;

    // Returns whether the plug-in took the command, not whether the address was opened: a refused
    // address still gives true.
    bool call(const std::string& command, json args) {
        // Owning the main context makes the responder answer at once.
        g_main_context_acquire(nullptr);
        // The launcher reports success at once with a null result, so no real program starts. Both
        // lambdas capture this, and the plug-in they serve ends with the call.
        CommandHandler plugin = shell_plugin([this](const std::string& uri, Responder responder) {
            launched.push_back(uri);
            responder.resolve(nullptr);
        });
        Invocation invocation{command,
                              std::move(args),
                              "kezo",
                              "kezo",
                              {},
                              {},
                              Responder(command, [this](bool ok, json payload) {
                                  answers.push_back({ok, std::move(payload)});
                              })};
        bool handled = plugin(invocation);
        // Lets go of the invocation's responder while the main context is still owned; after the
        // release below, that would no longer hold.
        invocation.responder = Responder();
        g_main_context_release(nullptr);
        return handled;
    }
};

TEST(ShellOpen, OnlyWebMailAndPhoneAddressesOpen) {
    const std::string refused = "Only absolute http, https, mailto and tel addresses can be opened";
    struct Case {
        const char* path;
        bool opens;
    };
    for (Case c :
         {Case{"https://example.com/a?b#c", true}, Case{"http://127.0.0.1:8080/", true},
          Case{"HTTPS://Example.com/", true}, Case{"mailto:team@example.org", true},
          Case{"tel:+4912345", true}, Case{"file:///etc/passwd", false},
          Case{"javascript:alert(1)", false}, Case{"vessa://localhost/index.html", false},
          Case{"index.html", false}, Case{"/usr/bin/xterm", false}, Case{"https:///no-host", false},
          Case{"", false}, Case{"smb://server/share", false}}) {
        Harness harness;
        ASSERT_TRUE(harness.call("plugin:shell|open", {{"path", c.path}})) << c.path;
        // Stops the test before answers[0] would read from an empty vector, and catches a call
        // answered twice.
        ASSERT_EQ(harness.answers.size(), 1u) << c.path;
        EXPECT_EQ(harness.answers[0].ok, c.opens) << c.path;
        EXPECT_EQ(harness.launched.size(), c.opens ? 1u : 0u) << c.path;
        if (!c.opens) {
            EXPECT_EQ(harness.answers[0].payload, refused) << c.path;
        }
    }
}

TEST(ShellOpen, AProgramOfThePagesChoiceIsRefused) {
    Harness harness;
    harness.call("plugin:shell|open", {{"path", "https://example.com/"}, {"with", "firefox"}});
    EXPECT_TRUE(harness.launched.empty());
    ASSERT_EQ(harness.answers.size(), 1u);
    EXPECT_EQ(harness.answers[0].payload, "Opening with a chosen program is not allowed");

    // A null program counts as none given, so the address opens as usual.
    Harness unset;
    unset.call("plugin:shell|open", {{"path", "https://example.com/"}, {"with", nullptr}});
    EXPECT_EQ(unset.launched, (std::vector<std::string>{"https://example.com/"}));
}

TEST(ShellOpen, ArgumentFaultsAndOtherCommands) {
    Harness missing;
    // An explicit empty object, since a default json value would be null and not an object without
    // keys.
    missing.call("plugin:shell|open", json::object());
    EXPECT_EQ(missing.answers.at(0).payload,
              "invalid args `path` for command `plugin:shell|open`: command plugin:shell|open "
              "missing required key path");

    Harness other;
    // The shared plugin:shell prefix is not enough: a command other than open is left unhandled
    // and launches nothing.
    EXPECT_FALSE(other.call("plugin:shell|execute", {{"program", "sh"}}));
    EXPECT_TRUE(other.launched.empty());
}

}  // namespace
}  // namespace vessa
