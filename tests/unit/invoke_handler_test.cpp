/*
 * The tests send hand-built commands through invoke_handler and check both the answer that comes
 * back and what a recording host was asked to do. A call travels from the fixture into the
 * handler, on to FakeHost, and back through the call's responder into an Answer. Some commands
 * answer at once, theme changes answer from a task on the GLib main context, and download calls
 * are kept by the host. The fixture therefore runs the context until nothing is pending before it
 * looks at a result. Failures are staged by changing the host's result fields before the call.
 */
#include "app/invoke/invoke_handler.h"

#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kezo {
namespace {

using nlohmann::json;

// Stands in for the application. Methods with a Status result record the request first and then
// return the configured result, so a test can see that the host was reached even when the command
// is refused.
struct FakeHost : CommandHost {
    std::vector<std::string> log;
    bool main_window = true;
    Status badge_result = success();
    Status zoom_result = success();
    Status reload_result = success();
    Status notify_result = success();
    bool fullscreen = false;
    // An empty optional means the badge was asked to disappear, which differs from a request to
    // show a number.
    std::vector<std::optional<std::int64_t>> badges;
    std::vector<NotificationParams> shown;
    // Holds both downloads and reveals. Keeping the Invocation keeps its responder alive, so the
    // call stays unanswered until this vector is cleared.
    std::vector<vessa::Invocation> downloads;

    void start_download(vessa::Invocation call) override {
        log.push_back("download");
        downloads.push_back(std::move(call));
    }
    void show_notification(const NotificationParams& params,
                           std::function<void(Status)> done) override {
        shown.push_back(params);
        // The callback runs before show_notification returns, so the notification's outcome is
        // known while the handler is still on the stack.
        done(notify_result);
    }
    // The count lives in the host rather than in a global, which is what lets two hosts count
    // separately.
    BadgeCount badge;
    BadgeCount& badge_count() override { return badge; }
    // Only the label "kezo" counts as a window, and only while main_window is set. Clearing the
    // flag produces the "Main window not found" refusal.
    bool has_window(std::string_view label) override { return main_window && label == "kezo"; }
    Status set_badge_count(std::string_view, std::optional<std::int64_t> count) override {
        badges.push_back(count);
        return badge_result;
    }
    void set_theme_of_all_windows(bool dark) override { log.push_back(dark ? "dark" : "light"); }
    Status set_zoom(std::string_view label, double factor) override {
        // std::to_string prints six decimals, so a factor of 2 is logged as "2.000000".
        log.push_back("zoom " + std::string(label) + " " + std::to_string(factor));
        return zoom_result;
    }
    Status reload(std::string_view) override {
        log.push_back("reload");
        return reload_result;
    }
    void step_history(std::string_view, bool back) override {
        log.push_back(back ? "back" : "forward");
    }
    // Decides which flags quit_app saves: 31 when this is false, 63 when it is true.
    bool start_fullscreen() override { return fullscreen; }
    void save_window_state(int flags) override { log.push_back("save " + std::to_string(flags)); }
    void exit(int code) override { log.push_back("exit " + std::to_string(code)); }
    void reveal_download(vessa::Invocation call) override {
        log.push_back("reveal");
        downloads.push_back(std::move(call));
    }
};

// The default state means no answer yet. For a refusal, ok is false and payload holds the error
// text as a JSON string.
struct Answer {
    bool answered = false;
    bool ok = false;
    json payload;
};

class InvokeHandlerTest : public ::testing::Test {
  protected:
    // Owning the main context makes answers arrive at once.
    void SetUp() override { g_main_context_acquire(nullptr); }
    void TearDown() override {
        // Held calls must go while answers_ still exists, because their responders write into its
        // entries. Members are destroyed in reverse order, so without this line answers_ would be
        // gone before the host let go of the calls.
        host.downloads.clear();
        g_main_context_release(nullptr);
    }

    // A call from the window `label` whose answer lands in `answer`.
    static vessa::Invocation invocation_of(const std::string& command, json args, Answer& answer,
                                           const std::string& label = "kezo") {
        // The responder keeps a reference to `answer`, so that object must outlive the invocation
        // and whatever task or host takes the call over.
        return vessa::Invocation{command,
                                 std::move(args),
                                 label,
                                 label,
                                 {},
                                 {},
                                 vessa::Responder(command, [&answer](bool ok, json payload) {
                                     answer = {true, ok, std::move(payload)};
                                 })};
    }

    Answer call(const std::string& command, json args = json::object(),
                const std::string& label = "kezo") {
        // Kept by the fixture: a call the host holds on to answers later.
        Answer* answer = &answers_.emplace_back();
        vessa::Invocation invocation = invocation_of(command, std::move(args), *answer, label);
        handled = invoke_handler(invocation, shared_host);
        // Read before the reset below. A responder still present means the handler neither
        // answered the call nor passed it on.
        left_unanswered = static_cast<bool>(invocation.responder);
        invocation.responder = vessa::Responder();
        // Runs the tasks already queued, without blocking, until none is ready. Commands that
        // answer from a task would otherwise look unanswered here.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return *answer;
    }

    static Answer ok(json value = nullptr) { return {true, true, std::move(value)}; }
    static Answer refused(const std::string& text) { return {true, false, text}; }

    std::shared_ptr<FakeHost> shared_host = std::make_shared<FakeHost>();
    FakeHost& host = *shared_host;
    bool handled = false;
    bool left_unanswered = false;
    std::list<Answer> answers_;
};

// Compares all three fields, so an expected refusal also has to match its text exactly.
bool operator==(const Answer& a, const Answer& b) {
    return a.answered == b.answered && a.ok == b.ok && a.payload == b.payload;
}
void PrintTo(const Answer& a, std::ostream* out) {
    *out << (a.answered ? (a.ok ? "ok " : "rejected ") : "unanswered ") << a.payload.dump();
}

TEST_F(InvokeHandlerTest, OtherNamesAreLeftToTheWindowShell) {
    // Command names match by exact case, so "Set_Zoom" is not set_zoom. Unknown, plugin and empty
    // names must leave the responder in place for the next handler.
    for (const char* name : {"Set_Zoom", "plugin:window|close", "frobnicate", ""}) {
        call(name);
        EXPECT_FALSE(handled) << name;
        EXPECT_TRUE(left_unanswered) << name;
    }
}

TEST_F(InvokeHandlerTest, TheThirteenCommandsReachTheirBodies) {
    EXPECT_EQ(call("send_notification",
                   {{"params", {{"id", "kezo-1"}, {"title", "Hi"}, {"body", ""}, {"icon", ""}}}}),
              ok(json{{"nativeClick", false}, {"suppressed", false}}));
    EXPECT_EQ(call("close_notification", {{"id", "kezo-1"}}), ok());
    EXPECT_EQ(call("increment_dock_badge"), ok());
    EXPECT_EQ(call("set_dock_badge", {{"count", 3}}), ok());
    EXPECT_EQ(call("set_dock_badge_label", {{"label", "4"}}), ok());
    EXPECT_EQ(call("clear_dock_badge"), ok());
    EXPECT_EQ(call("update_theme_mode", {{"mode", "dark"}}), ok());
    // Sent from a popup label to show that zoom applies to the calling window. The 250 percent
    // arrives at the host as a factor of 2, not 2.5.
    EXPECT_EQ(call("set_zoom", {{"percent", 250}}, "kezo-popup-1"), ok());
    EXPECT_EQ(call("webview_navigate", {{"action", "back"}}), ok());
    EXPECT_EQ(call("set_title_bar_color", {{"red", 1}, {"green", 2}, {"blue", 255}}), ok());
    EXPECT_FALSE(call("reveal_download").answered) << "the reveal owns the call";
    EXPECT_TRUE(handled);
    EXPECT_EQ(call("quit_app"), ok());
    Answer download = call("download_file", {{"params", json::object()}});
    EXPECT_TRUE(handled);
    EXPECT_FALSE(download.answered) << "the download task owns the call";
    // One entry comes from reveal_download and one from download_file, since both store their call
    // in the same vector.
    ASSERT_EQ(host.downloads.size(), 2u);

    // In order: the increment from 0 gives 1, set_dock_badge gives 3, the label "4" is shown as a
    // number, and clearing sends an empty optional.
    EXPECT_EQ(host.badges, (std::vector<std::optional<std::int64_t>>{1, 3, 4, std::nullopt}));
    // Notification, badge and title bar commands add nothing to this log. quit_app must save the
    // window state before it exits.
    EXPECT_EQ(host.log, (std::vector<std::string>{"dark", "zoom kezo-popup-1 2.000000", "back",
                                                  "reveal", "save 31", "exit 0", "download"}));
}

TEST_F(InvokeHandlerTest, BadgeRules) {
    EXPECT_EQ(call("set_dock_badge", {{"count", 7}}), ok());
    EXPECT_EQ(call("increment_dock_badge"), ok());
    EXPECT_EQ(host.badges.back(), 8);
    // The label shows 7 but sets the stored count to 0, so the next increment shows 1 and not 8.
    EXPECT_EQ(call("set_dock_badge_label", {{"label", "7"}}), ok());
    EXPECT_EQ(host.badges.back(), 7);
    EXPECT_EQ(call("increment_dock_badge"), ok());
    EXPECT_EQ(host.badges.back(), 1) << "the label command resets the count";

    // Zero, negative, null and anything above 99999 all remove the badge and store 0.
    for (json count : {json(0), json(-5), json(100000), json(nullptr)}) {
        EXPECT_EQ(call("set_dock_badge", {{"count", count}}), ok());
        EXPECT_EQ(host.badges.back(), std::nullopt) << count;
        EXPECT_EQ(host.badge.value, 0);
    }
    // 99999 is the largest count accepted, and incrementing it stays there instead of wrapping or
    // clearing the badge.
    EXPECT_EQ(call("set_dock_badge", {{"count", 99999}}), ok());
    EXPECT_EQ(call("increment_dock_badge"), ok());
    EXPECT_EQ(host.badges.back(), 99999);

    std::size_t before = host.badges.size();
    // The argument's type is checked before the command acts, so numeric text is refused without
    // touching the count or the badge.
    EXPECT_EQ(call("set_dock_badge", {{"count", "3"}}),
              refused("invalid args `count` for command `set_dock_badge`: invalid type: string "
                      "\"3\", expected i64"));
    EXPECT_EQ(host.badges.size(), before);
    EXPECT_EQ(host.badge.value, 99999) << "nothing changes";

    // Spaces around a numeric label are ignored. Text that is not a number, such as "New", removes
    // the badge, and 17 characters is one over the limit.
    EXPECT_EQ(call("set_dock_badge_label", {{"label", " 12 "}}), ok());
    EXPECT_EQ(host.badges.back(), 12);
    EXPECT_EQ(call("set_dock_badge_label", {{"label", "New"}}), ok());
    EXPECT_EQ(host.badges.back(), std::nullopt);
    before = host.badges.size();
    EXPECT_EQ(call("set_dock_badge_label", {{"label", "abcdefghijklmnopq"}}),
              refused("Badge label must be 16 characters or fewer"));
    EXPECT_EQ(host.badges.size(), before) << "the badge is left as it was";

    host.main_window = false;
    EXPECT_EQ(call("set_dock_badge", {{"count", 5}}), refused("Main window not found"));
    EXPECT_EQ(host.badge.value, 5) << "the count changed before the window was looked up";
    host.main_window = true;
    host.badge_result = failure("no launcher entry");
    EXPECT_EQ(call("clear_dock_badge"), refused("Failed to set badge count: no launcher entry"));
}

TEST_F(InvokeHandlerTest, EachApplicationCountsItsOwnBadge) {
    EXPECT_EQ(call("increment_dock_badge"), ok());
    EXPECT_EQ(call("increment_dock_badge"), ok());
    // A second host starts at 0, so its single increment shows 1 while the first host stays at 2.
    auto other = std::make_shared<FakeHost>();
    Answer answer;
    vessa::Invocation invocation = invocation_of("increment_dock_badge", json::object(), answer);
    EXPECT_TRUE(invoke_handler(invocation, other));
    EXPECT_EQ(answer, ok());
    EXPECT_EQ(other->badges, (std::vector<std::optional<std::int64_t>>{1}));
    EXPECT_EQ(host.badges.back(), 2);
    EXPECT_EQ(host.badge.value, 2);
}

TEST_F(InvokeHandlerTest, ThemeRunsAsATaskAndOnlyDarkIsDark) {
    Answer answer;
    // The comparison is case-sensitive: "DARK" is accepted but selects light, which is why the log
    // below starts with two light entries.
    vessa::Invocation invocation = invocation_of("update_theme_mode", {{"mode", "DARK"}}, answer);
    EXPECT_TRUE(invoke_handler(invocation, shared_host));
    EXPECT_FALSE(answer.answered) << "answered by the task, not before the dispatcher returns";
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(answer, ok());
    EXPECT_EQ(call("update_theme_mode", {{"mode", "light"}}), ok());
    EXPECT_EQ(call("update_theme_mode", {{"mode", "dark"}}), ok());
    EXPECT_EQ(host.log, (std::vector<std::string>{"light", "light", "dark"}));
    EXPECT_EQ(call("update_theme_mode"),
              refused("invalid args `mode` for command `update_theme_mode`: command "
                      "update_theme_mode missing required key mode"));
}

TEST_F(InvokeHandlerTest, AThemeTaskWhoseHostIsGoneTouchesNothingAndIsAnsweredAsDropped) {
    auto doomed = std::make_shared<FakeHost>();
    Answer answer;
    vessa::Invocation invocation = invocation_of("update_theme_mode", {{"mode", "dark"}}, answer);
    EXPECT_TRUE(invoke_handler(invocation, doomed));
    // The weak pointer shows whether the queued task holds a strong reference. If it did, the
    // reset would not destroy the host and the assertion below would stop the test.
    std::weak_ptr<FakeHost> gone = doomed;
    doomed.reset();
    ASSERT_TRUE(gone.expired()) << "the pending task must not keep its host alive";
    // The task now runs, finds no host and lets its call go. The responder then reports the drop,
    // so the caller still gets an answer.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(answer, refused("Command update_theme_mode was dropped without an answer"));
}

TEST_F(InvokeHandlerTest, ZoomNavigationColourAndQuit) {
    host.zoom_result = failure("no web view");
    EXPECT_EQ(call("set_zoom", {{"percent", 100}}), refused("Failed to set zoom: no web view"));
    EXPECT_EQ(call("set_zoom", {{"percent", "100"}}),
              refused("invalid args `percent` for command `set_zoom`: invalid type: string "
                      "\"100\", expected f64"));
    EXPECT_EQ(call("webview_navigate", {{"action", "Reload"}}),
              refused("Unknown webview_navigate action 'Reload' (expected reload|back|forward)"));
    // A failed reload is not reported: the answer is ok even though the host returned a failure.
    host.reload_result = failure("gone");
    EXPECT_EQ(call("webview_navigate", {{"action", "reload"}}), ok());
    EXPECT_EQ(call("webview_navigate", {{"action", "forward"}}), ok());
    // Each colour part must fit 0 to 255, so 256 is refused by the argument check.
    EXPECT_EQ(call("set_title_bar_color", {{"red", 256}, {"green", 0}, {"blue", 0}}),
              refused("invalid args `red` for command `set_title_bar_color`: invalid value: "
                      "integer `256`, expected u8"));
    host.fullscreen = true;
    EXPECT_EQ(call("quit_app"), ok());
    // Looks at the last two entries only, because the zoom and navigation calls above have already
    // filled the log.
    EXPECT_EQ(std::vector<std::string>(host.log.end() - 2, host.log.end()),
              (std::vector<std::string>{"save 63", "exit 0"}));
}

TEST_F(InvokeHandlerTest, Notifications) {
    json params = {{"id", "kezo-2"}, {"title", "Hi"}, {"body", "<b>x</b>"}, {"icon", ""}};
    EXPECT_EQ(call("send_notification", {{"params", params}}).ok, true);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Hi");
    EXPECT_EQ(host.shown[0].body, "<b>x</b>");

    // Covers both sides of the 1-64 length rule, with 0 and then 65 characters, and after that a
    // character outside the permitted set.
    params["id"] = "";
    EXPECT_EQ(call("send_notification", {{"params", params}}),
              refused("Notification id must be 1-64 characters"));
    params["id"] = std::string(65, 'a');
    EXPECT_EQ(call("send_notification", {{"params", params}}),
              refused("Notification id must be 1-64 characters"));
    params["id"] = "a.b";
    EXPECT_EQ(call("send_notification", {{"params", params}}),
              refused("Notification id must be alphanumeric, '-' or '_'"));
    EXPECT_EQ(host.shown.size(), 1u) << "nothing shown for a bad id";

    params["id"] = "ok";
    host.notify_result = failure("no notification service");
    EXPECT_EQ(call("send_notification", {{"params", params}}),
              refused("Failed to show notification: no notification service"));

    // Closing an id that was never shown succeeds, but the id must still pass the same checks as
    // when sending.
    EXPECT_EQ(call("close_notification", {{"id", "never-shown"}}), ok());
    EXPECT_EQ(call("close_notification", {{"id", ""}}),
              refused("Notification id must be 1-64 characters"));
}

}  // namespace
}  // namespace kezo
