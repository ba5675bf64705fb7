// Hostile pages against the page bridge in the real WebKitGTK: calls that are
// too deep, too large or not JSON, pages that replace what the bridge uses,
// and frames that reach for the top page's IPC object.

#include "bridge_fixture.h"
#include "vessa/page_call.h"

namespace {

// Adds a way to pass arguments as script source, for values that are awkward or impossible to
// write as JSON on the C++ side.
class BridgeLimitsTest : public PageBridgeTest {
  protected:
    // `command` is a script expression with its own quotes, such as "'set_zoom'", and `args` is a
    // function body that must return the arguments. The body runs outside the try, so an exception
    // in it fails the test and is not mistaken for a refused call.
    json call_with(WebKitWebView* view, const std::string& command, const std::string& args) {
        return run(view, "const args = (() => { " + args +
                             " })();"
                             "try {"
                             "  return {ok: true, value: await window.__VESSA_INTERNALS__.invoke(" +
                             command +
                             ", args)};"
                             "} catch (e) { return {ok: false, type: typeof e, error: e}; }");
    }

    // The next ordinary call is answered as usual.
    void expect_answering(WebKitWebView* view) {
        // Needs a view labelled "kezo", and adds one entry to the recorder, which the counts below
        // rely on.
        EXPECT_EQ(call(view, "set_zoom", {{"after", true}}),
                  (json{{"ok", true}, {"value", {{"command", "set_zoom"}, {"label", "kezo"}}}}));
    }
};

// nested(2) makes v go 0, [0], [[0]] and returns {v: [[0]]}, so the arguments are one level deeper
// than `depth`. The page builds the value in a loop, without recursion.
std::string nested(int depth) {
    return "let v = 0; for (let i = 0; i < " + std::to_string(depth) +
           "; i++) v = [v]; return {v};";
}

TEST_F(BridgeLimitsTest, CallsTooDeepTooLargeOrNotJsonAreRejectedAndTheNextOneIsAnswered) {
    WebKitWebView* view = make_view("kezo");
    load(view, "vessa://localhost/plain.html");

    // nested(100) is 101 levels deep and goes over the limit, while nested(60) further down stays
    // within it with 61.
    const std::string too_deep = "Command call refused: nested deeper than 64 levels";
    struct Case {
        const char* name;
        std::string command;
        std::string args;
        std::string error;  // empty: any text
    };
    const std::vector<Case> cases = {
        {"100 deep", "'set_zoom'", nested(100), too_deep},
        {"20,000 deep", "'set_zoom'", nested(20000), too_deep},
        // The page's own JSON writer may give up first; either way a text.
        {"100,000 deep", "'set_zoom'", nested(100000), ""},
        {"lone surrogate in the arguments", "'set_zoom'", "return {text: 'a\\ud800b'};",
         "Malformed command call: invalid string: surrogate U+D800..U+DBFF must be followed by "
         "U+DC00..U+DFFF"},
        {"lone surrogate in the command", "'set_\\udc00zoom'", "return {};",
         "Malformed command call: invalid string: surrogate U+DC00..U+DFFF must follow "
         "U+D800..U+DBFF"},
        {"16 MiB", "'set_zoom'", "return {text: 'x'.repeat(16 * 1024 * 1024)};",
         vessa::call_too_large_text()},
    };
    for (const Case& c : cases) {
        json answer = call_with(view, c.command, c.args);
        EXPECT_EQ(answer["ok"], false) << c.name;
        EXPECT_EQ(answer["type"], "string") << c.name;
        if (!c.error.empty()) {
            EXPECT_EQ(answer["error"], c.error) << c.name;
        } else {
            EXPECT_FALSE(answer["error"].get<std::string>().empty()) << c.name;
        }
        // After each refusal the same view must still work, not just a fresh one.
        expect_answering(view);
    }
    // Every refused call stayed on the page's side of the handler.
    EXPECT_EQ(recorder_.calls.size(), cases.size());

    // Within the bounds a call goes through whole.
    json deep_enough = call_with(view, "'set_zoom'", nested(60));
    EXPECT_EQ(deep_enough["ok"], true);
    json big_enough = call_with(view, "'set_zoom'", "return {text: 'y'.repeat(4 * 1024 * 1024)};");
    EXPECT_EQ(big_enough["ok"], true);
    // The last two calls have no expect_answering after them, so six becomes eight. ASSERT,
    // because back() needs an entry.
    ASSERT_EQ(recorder_.calls.size(), cases.size() + 2);
    // All 4,194,304 characters arrived, so nothing was cut off on the way.
    EXPECT_EQ(recorder_.calls.back().args["text"].get<std::string>().size(), 4u * 1024 * 1024);
}

TEST_F(BridgeLimitsTest, APageThatReplacesWhatTheBridgeUsesLearnsNothingAndForgesNothing) {
    WebKitWebView* view = make_view("kezo");
    load(view, "vessa://localhost/plain.html");
    // The page swaps in its own `detail` getter and Function.prototype.call, then makes an
    // ordinary call. If the bridge went through either for its events, `seen` would name the event
    // type, and the forged reply could take the place of the real one.
    json seen = run(view,
                    "const seen = [];"
                    "const forged = JSON.stringify({id: 1, ok: true, value: 'forged'});"
                    "Object.defineProperty(CustomEvent.prototype, 'detail', {"
                    "  configurable: true,"
                    "  get() { seen.push(this.type); return forged; }});"
                    "const call = Function.prototype.call;"
                    "Function.prototype.call = function (self, ...rest) {"
                    "  if (self instanceof Event) seen.push(self.type);"
                    "  return call.apply(this, [self, ...rest]); };"
                    "let value;"
                    "try { value = await window.__VESSA_INTERNALS__.invoke('set_zoom', {n: 1}); }"
                    "catch (e) { value = 'rejected: ' + e; }"
                    "Function.prototype.call = call;"
                    "delete CustomEvent.prototype.detail;"
                    "return {seen, value};");
    // An empty `seen` shows that neither override saw an event, and the value is the recorder's
    // real answer, not 'forged'.
    EXPECT_EQ(seen, (json{{"seen", json::array()},
                          {"value", {{"command", "set_zoom"}, {"label", "kezo"}}}}));
    ASSERT_EQ(recorder_.calls.size(), 1u);
}

// Three frames run the same script and differ only in origin: srcdoc, sandboxed srcdoc and remote.
TEST_F(BridgeLimitsTest, ASameOriginFrameCallsAsTheTopPageAndOthersReachNothing) {
    WebKitWebView* view = make_view("kezo");
    load(view, "vessa://localhost/plain.html");
    // The frame tries the top page's IPC object and posts what happened.
    auto framed = [&](const std::string& setup) {
        // `setup` runs before the frame is appended, so its source and sandbox are in force from
        // the first load. The listener is in place by then as well, or an early message would be
        // lost, and the source check drops messages from elsewhere.
        return run(view,
                   "const frame = document.createElement('iframe');" + setup +
                       "const answer = new Promise(resolve => window.addEventListener('message',"
                       "  e => { if (e.source === frame.contentWindow) resolve(e.data); }));"
                       "document.body.appendChild(frame);"
                       "const value = await answer; frame.remove(); return value;");
    };
    // dump() turns the markup into a quoted script string with its inner quotes escaped.
    const std::string srcdoc =
        "frame.srcdoc = " + json("<script>" + std::string(REACH_TOP_SCRIPT) + "</script>").dump() +
        ";";

    // A srcdoc frame inherits its parent's origin, so it may use the top page's object. The call
    // is then the top page's own: local, with its label.
    EXPECT_EQ(framed(srcdoc),
              (json{{"ok", true}, {"value", {{"command", "set_zoom"}, {"label", "kezo"}}}}));
    ASSERT_EQ(recorder_.calls.size(), 1u);
    EXPECT_EQ(recorder_.calls[0].args, (json{{"from", "frame"}}));
    EXPECT_TRUE(recorder_.calls[0].local);

    // The browser's own exception name, thrown when the frame touches top.__VESSA_INTERNALS__, so
    // no call is made at all.
    const json refused = {{"ok", false}, {"error", "SecurityError"}};
    // Without allow-same-origin the sandbox gives the frame an opaque origin, so the same srcdoc
    // is now cross-origin.
    EXPECT_EQ(framed("frame.sandbox = 'allow-scripts';" + srcdoc), refused);
    EXPECT_EQ(framed("frame.src = " + json(remote_base_ + "/reach-top.html").dump() + ";"),
              refused);
    // Still just the call from the first frame.
    EXPECT_EQ(recorder_.calls.size(), 1u);
}

}  // namespace

// GTK has to be initialised before a test creates a widget, hence a main of its own.
int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
