// The game's music in the program's own window: its pages may start audio
// from script without a gesture, decode both tracks from vessa://localhost
// and play the calm track on the music bus; a page from elsewhere in the same
// view gets the engine's default and stays suspended.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "download_support.h"
#include "game_page.h"
#include "support.h"

namespace kezo {
namespace {

using nlohmann::json;
using testing::page_json;
using testing::wait_until;

vessa::App* g_app = nullptr;

WebKitWebView* game_view() {
    return testing::game_view(*g_app, "startMusic");
}

json page_value(WebKitWebView* view, const std::string& body) {
    std::optional<std::string> text = page_json(view, body);
    return text ? json::parse(*text) : json();
}

// A page from elsewhere that asks for audio on its own, without a gesture.
const char kElsewhere[] =
    "<!DOCTYPE html><title>elsewhere</title><script>"
    "const c = new AudioContext(); window.__states = [c.state];"
    "Promise.race([c.resume(), new Promise((r) => setTimeout(r, 1000))])"
    ".then(() => window.__states.push(c.state));"
    "</script>";

TEST(Audio, GamePageStartsMusicWithoutAGestureAndPlaysTheCalmTrack) {
    WebKitWebView* view = game_view();
    ASSERT_NE(view, nullptr);
    // Scripts the test evaluates count as a user gesture, and the engine
    // hands a gesture on to timers of up to a second: start later than that,
    // so the page starts its music on its own.
    page_value(view, R"(
        setTimeout(() => { initAudio(); startMusic(); }, 1500);
        return true;)");
    ASSERT_TRUE(wait_until([&] { return page_json(view, "return mOn;") == "true"; }));
    bool decoded = wait_until(
        [&] {
            return page_json(
                       view,
                       "return !!(TR.calm.buf || TR.calm.els) && !!(TR.av.buf || TR.av.els);") ==
                   "true";
        },
        60000);
    ASSERT_TRUE(decoded);
    json tracks = page_value(view, R"(
        return {state: AC.state, rate: AC.sampleRate,
                calm: TR.calm.buf && [TR.calm.buf.length, TR.calm.buf.sampleRate],
                av: TR.av.buf && [TR.av.buf.length, TR.av.buf.sampleRate],
                fallback: [!!TR.calm.els, !!TR.av.els], playing: !!TR.calm.src};)");
    EXPECT_EQ(tracks["fallback"], json::array({false, false})) << tracks.dump();
    EXPECT_TRUE(tracks["playing"].get<bool>()) << tracks.dump();
    EXPECT_EQ(tracks["calm"][0].get<double>() / tracks["calm"][1].get<double>(), 186.0)
        << tracks.dump();
    EXPECT_NEAR(tracks["av"][0].get<double>() / tracks["av"][1].get<double>(), 5530880 / 48000.0,
                1e-3);

    // The music bus, read by an analyser: the calm track fades in from silence.
    page_value(view, R"(
        window.__an = AC.createAnalyser();
        mgain.connect(window.__an);
        window.__level = () => {
            const x = new Float32Array(window.__an.fftSize);
            window.__an.getFloatTimeDomainData(x);
            return x.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
        };
        return true;)");
    double level = 0;
    bool heard = wait_until([&] {
        json v = page_value(view, "return [AC.state, window.__level()];");
        level = v[1].is_number() ? v[1].get<double>() : 0;
        return v[0] == "running" && level > 1e-3;
    });
    EXPECT_TRUE(heard) << "the music bus stayed at " << level << "; "
                       << page_value(view, "return [AC.state, AC.currentTime];").dump();
}

TEST(Audio, APageFromElsewhereInTheSameViewKeepsItsContextSuspended) {
    WebKitWebView* view = game_view();
    ASSERT_NE(view, nullptr);
    testing::TestServer server;
    server.on("/", [](SoupServerMessage* message, const std::string&) {
        testing::TestServer::reply(message, 200, kElsewhere, "text/html");
    });
    webkit_web_view_load_uri(view, server.url("/").c_str());
    ASSERT_TRUE(wait_until([&] {
        return !webkit_web_view_is_loading(view) &&
               page_json(view, "return document.title;") == "\"elsewhere\"";
    }));
    // The page asks to resume on its own, without a gesture.
    ASSERT_TRUE(
        wait_until([&] { return page_json(view, "return window.__states.length;") == "2"; }));
    json state = page_value(view, "return window.__states;");
    EXPECT_EQ(state, json::array({"suspended", "suspended"})) << state.dump();

    // Back home, our own page may play again.
    webkit_web_view_load_uri(view, "vessa://localhost/game.html");
    WebKitWebView* back = game_view();
    ASSERT_NE(back, nullptr);
    page_value(back, R"(
        setTimeout(() => initAudio(), 1500);
        return true;)");
    std::string home;
    wait_until([&] {
        home = page_json(back, "return AC ? AC.state : null;").value_or("");
        return home == "\"running\"";
    });
    EXPECT_EQ(home, "\"running\"");
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    kezo::g_app = &kezo::testing::start_on_game_page();
    return RUN_ALL_TESTS();
}
