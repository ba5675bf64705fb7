// Page commands on the whole road: page script, native handle, page bridge,
// permission check, dispatcher and body, with a fake notification service on
// the private session bus.

#include "app/invoke/invoke_handler.h"
#include "vessa/desktop_services.h"

#include "bridge_fixture.h"
#include "fake_notifications.h"

namespace {

// Window operations are recorded; notifications go to the desktop service.
struct TestHost : kezo::CommandHost {
    // The fixture sets this in SetUp and releases it in TearDown; the host only borrows it. It
    // must be set before a page sends a notification.
    GDBusConnection* bus = nullptr;
    // One entry for each recorded host call, in order. The first test compares the whole list, so
    // an extra, lost or reordered call fails it.
    std::vector<std::string> log;

    // Resolving at once with null lets the page's promise settle without a real download.
    void start_download(vessa::Invocation call) override {
        log.push_back("download_file");
        call.responder.resolve(nullptr);
    }
    void show_notification(const kezo::NotificationParams& params,
                           std::function<void(vessa::Status)> done) override {
        // Logged before the desktop has answered, so the entry proves only that the command got
        // this far. The page's answer depends on `done`, which travels on with the request.
        log.push_back("send_notification");
        vessa::show_desktop_notification(
            bus, {"ombel-hollen", params.title, params.body, params.icon}, std::move(done));
    }
    kezo::BadgeCount badge;
    // Handed out by reference, so the count lasts from one command to the next within a test.
    kezo::BadgeCount& badge_count() override { return badge; }
    bool has_window(std::string_view label) override { return label == "kezo"; }
    // An empty count is logged as "none", which keeps a cleared badge apart from a badge of 0.
    vessa::Status set_badge_count(std::string_view, std::optional<std::int64_t> count) override {
        log.push_back("badge " + (count ? std::to_string(*count) : std::string("none")));
        return vessa::success();
    }
    void set_theme_of_all_windows(bool dark) override { log.push_back(dark ? "dark" : "light"); }
    vessa::Status set_zoom(std::string_view, double factor) override {
        // std::to_string prints a double with six decimals, so a factor of 2 is logged as "zoom
        // 2.000000".
        log.push_back("zoom " + std::to_string(factor));
        return vessa::success();
    }
    vessa::Status reload(std::string_view) override {
        log.push_back("reload");
        return vessa::success();
    }
    void step_history(std::string_view, bool back) override {
        log.push_back(back ? "back" : "forward");
    }
    bool start_fullscreen() override { return false; }
    void save_window_state(int flags) override { log.push_back("save " + std::to_string(flags)); }
    // Only logged: the test process must live on after quit_app, because reveal_download is still
    // to be called after it.
    void exit(int code) override { log.push_back("exit " + std::to_string(code)); }
    void reveal_download(vessa::Invocation call) override {
        log.push_back("reveal_download");
        call.responder.reject("No finished download to show");
    }
};

// Joins one web view to a recording host. GoogleTest builds a new fixture for each test, so the
// log and the badge count start empty every time.
class PageCommandsTest : public PageBridgeTest {
  protected:
    void SetUp() override {
        PageBridgeTest::SetUp();
        // Returns a reference to the session bus connection, which TearDown gives back. The host
        // needs it before the first notification command.
        host_.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_NE(host_.bus, nullptr);
        start_fake_desktop(fake_);

        // The handler captures the fixture and passes the shared host along with each call. The
        // label "kezo" is the one for which the host's has_window says true.
        view_ = make_view("kezo", nullptr, {}, [this](vessa::Invocation& call) {
            return kezo::invoke_handler(call, shared_host_);
        });
        std::optional<std::string_view> handle = kezo::page_runtime::script_named("native_handle");
        ASSERT_TRUE(handle);
        // Injected at document start, so window.__KEZO_NATIVE__ exists before the page's own
        // scripts run. The view is copied into a std::string because WebKit wants a
        // null-terminated source.
        WebKitUserScript* script = webkit_user_script_new(
            std::string(*handle).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        // Must come before the load below: a user script added later would miss this document. The
        // manager keeps its own reference, so ours is dropped next.
        webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view_),
                                               script);
        webkit_user_script_unref(script);
        load(view_, "vessa://localhost/plain.html");
    }

    void TearDown() override {
        // Undoes SetUp in reverse: the fake desktop stops first, then the bus reference goes, and
        // the base fixture is torn down last.
        stop_fake_desktop(fake_);
        g_object_unref(host_.bus);
        PageBridgeTest::TearDown();
    }

    // A call through the runtime's native handle, with JavaScript arguments.
    json page_call(const std::string& command, const std::string& args_js) {
        // A rejection is caught in the page and returned as a value, with its JavaScript type, so
        // tests compare both outcomes as JSON. The command is quoted by dump(), but args_js is
        // pasted as source, which lets a test pass expressions such as 'a'.repeat(65).
        return run(view_,
                   "try {"
                   "  return {ok: true, value: await window.__KEZO_NATIVE__.core.invoke(" +
                       json(command).dump() + ", " + args_js +
                       ")};"
                       "} catch (e) { return {ok: false, type: typeof e, error: e}; }");
    }

    static json resolved(json value = nullptr) { return json{{"ok", true}, {"value", value}}; }

    // Must be declared before host_, which is bound to the object it points to; members are
    // initialised in order of declaration.
    std::shared_ptr<TestHost> shared_host_ = std::make_shared<TestHost>();
    TestHost& host_ = *shared_host_;
    FakeDesktop fake_;
    WebKitWebView* view_ = nullptr;
};

TEST_F(PageCommandsTest, EachOfTheThirteenReachesItsBody) {
    // All calls share one host, so their order matters: the increment starts from zero and gives
    // "badge 1", then 7 replaces it, and the label ' 12 ' arrives as 12 without its spaces.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"download_file", "{}"},
        {"send_notification", "{params: {id: 'kezo-1-a', title: 'Hi', body: '', icon: ''}}"},
        {"close_notification", "{id: 'kezo-1-a'}"},
        {"increment_dock_badge", "{}"},
        {"set_dock_badge", "{count: 7}"},
        {"set_dock_badge_label", "{label: ' 12 '}"},
        {"clear_dock_badge", "{}"},
        {"update_theme_mode", "{mode: 'dark'}"},
        {"set_zoom", "{percent: 250}"},
        {"webview_navigate", "{action: 'back'}"},
        {"set_title_bar_color", "{red: 1, green: 2, blue: 3}"},
        {"quit_app", "{}"},
        {"reveal_download", "{}"},
    };
    for (const auto& [command, args] : calls) {
        json answer = page_call(command, args);
        if (command == "send_notification") {
            EXPECT_EQ(answer, resolved({{"nativeClick", false}, {"suppressed", false}}));
        } else if (command == "reveal_download") {
            EXPECT_EQ(answer, refused("No finished download to show"));
        } else {
            EXPECT_EQ(answer, resolved()) << command;
        }
    }
    // Thirteen calls leave twelve entries: close_notification and set_title_bar_color log nothing
    // here, while quit_app logs two, saving the window state before it exits. The 250 percent
    // asked for arrives as a factor of 2.
    EXPECT_EQ(host_.log,
              (std::vector<std::string>{"download_file", "send_notification", "badge 1", "badge 7",
                                        "badge 12", "badge none", "dark", "zoom 2.000000", "back",
                                        "save 31", "exit 0", "reveal_download"}));
}

TEST_F(PageCommandsTest, NotificationsReachTheDesktopService) {
    // The body's markup must reach the service escaped, so it shows as text. `silent` is given
    // here and left out in the other calls, and both forms are accepted.
    EXPECT_EQ(page_call("send_notification",
                        "{params: {id: 'kezo-2-x', title: 'Run over', body: 'Best <b>1:02</b>',"
                        " icon: 'vessa://localhost/ombel_icon_8bit.png', silent: true}}"),
              resolved({{"nativeClick", false}, {"suppressed", false}}));
    ASSERT_EQ(fake_.notifications.size(), 1u);
    EXPECT_EQ(fake_.notifications[0].app_name, "ombel-hollen");
    EXPECT_EQ(fake_.notifications[0].title, "Run over");
    EXPECT_EQ(fake_.notifications[0].body, "Best &lt;b&gt;1:02&lt;/b&gt;");
    EXPECT_EQ(fake_.notifications[0].icon, "vessa://localhost/ombel_icon_8bit.png");

    const std::string length = "Notification id must be 1-64 characters";
    // The ids are JavaScript source, hence the inner quotes. They cover both ends of the length
    // rule, with 0 and 65 characters, and one character outside the permitted set.
    for (const auto& [id, text] : std::vector<std::pair<std::string, std::string>>{
             {"''", length},
             {"'a'.repeat(65)", length},
             {"'a.b'", "Notification id must be alphanumeric, '-' or '_'"}}) {
        EXPECT_EQ(page_call("send_notification",
                            "{params: {id: " + id + ", title: 'Hi', body: '', icon: ''}}"),
                  refused(text))
            << id;
    }
    // An array is read as the struct's fields in order, so three items fall short of five.
    EXPECT_EQ(page_call("send_notification", "{params: ['kezo-3', 'Hi', '']}"),
              refused("invalid args `params` for command `send_notification`: invalid length 3, "
                      "expected struct NotificationParams with 5 elements"));
    EXPECT_EQ(fake_.notifications.size(), 1u) << "nothing else was shown";

    // The id is valid this time, so the refusal comes from the service, and its text must reach
    // the page behind the command's own prefix.
    fake_.refuse = true;
    EXPECT_EQ(
        page_call("send_notification", "{params: {id: 'kezo-4', title: 'Hi', body: '', icon: ''}}"),
        refused("Failed to show notification: the desktop said no"));
}

TEST_F(PageCommandsTest, ArgumentFaultsFromThePage) {
    // Each row holds a command, its arguments as JavaScript and the exact refusal. Some faults are
    // found while an argument is decoded ("invalid args"), others by the command itself, such as
    // the label of 17 characters.
    const std::vector<std::tuple<std::string, std::string, std::string>> table = {
        {"set_dock_badge", "{count: 2.5}",
         "invalid args `count` for command `set_dock_badge`: invalid type: floating point `2.5`, "
         "expected i64"},
        {"set_dock_badge", "{count: '3'}",
         "invalid args `count` for command `set_dock_badge`: invalid type: string \"3\", expected "
         "i64"},
        // 2 ** 63 as the page's JSON writes it.
        {"set_dock_badge", "{count: 2 ** 63}",
         "invalid args `count` for command `set_dock_badge`: invalid value: integer "
         "`9223372036854776000`, expected i64"},
        {"set_title_bar_color", "{red: 256, green: 0, blue: 0}",
         "invalid args `red` for command `set_title_bar_color`: invalid value: integer `256`, "
         "expected u8"},
        {"set_dock_badge_label", "{label: 'abcdefghijklmnopq'}",
         "Badge label must be 16 characters or fewer"},
        {"set_zoom", "{percent: '100'}",
         "invalid args `percent` for command `set_zoom`: invalid type: string \"100\", expected "
         "f64"},
        {"webview_navigate", "{action: 'Reload'}",
         "Unknown webview_navigate action 'Reload' (expected reload|back|forward)"},
        {"update_theme_mode", "{}",
         "invalid args `mode` for command `update_theme_mode`: command update_theme_mode missing "
         "required key mode"},
    };
    for (const auto& [command, args, text] : table) {
        EXPECT_EQ(page_call(command, args), refused(text)) << command << " " << args;
    }
    // Exactly 16 characters is still allowed. The next call has 16 Chinese characters, 48 bytes in
    // UTF-8, which shows that the limit counts characters and not bytes.
    EXPECT_EQ(page_call("set_dock_badge_label", "{label: 'abcdefghijklmnop'}"), resolved());
    EXPECT_EQ(page_call("set_dock_badge_label", "{label: '一二三四五六七八九十一二三四五六'}"),
              resolved());
    // An unknown name is answered by the permission check, with the same text a forbidden command
    // would get.
    EXPECT_EQ(page_call("not_a_command", "{}"),
              refused("Command not_a_command not allowed by ACL"));
}

}  // namespace

int main(int argc, char** argv) {
    // GTK must be initialised before any test makes a view. It and GoogleTest each take their own
    // options out of argv.
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
