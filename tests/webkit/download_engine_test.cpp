/*
 * Runs downloads through a real WebKit view and checks the files, the toasts and the recorded last
 * download. The fixture puts a bare view in a window, installs the download handler on it and
 * serves pages from loopback servers, while fake windows collect the scripts that would show
 * toasts. Tests start a download from a blob link or an address, turn the main loop until a toast
 * arrives, then compare the folder. The last tests leave the engine's downloads and go through the
 * download_file command with the same view as the source of cookies. The fixture may go away only
 * after the downloads it counted have finished.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/download/download_commands.h"
#include "app/download/download_file.h"
#include "app/download/download_file_store.h"
#include "app/download/download_reveal.h"
#include "app/download/download_webview.h"
#include "app/download/engine_download.h"
#include "download_support.h"
#include "fake_file_manager.h"

namespace kezo {
namespace {

using testing::FakeApp;
using testing::FakeFileManager;
using testing::FakeWindow;
using testing::RawServer;
using testing::ScratchFolder;
using testing::TestServer;

// Toasts are compared as whole scripts, so text, quoting and the action name are all part of the
// check.
const std::string kSavedToast =
    "kezoToast(\"Download successful, click to show in folder~\", \"reveal_download\");";
const std::string kFailedToast = "kezoToast(\"Download failed~\");";
const std::string kCannotSaveToast = "kezoToast(\"Cannot save to the download directory~\");";

// A bare web view in a window, with the download handler a window builder installs.
class EngineDownloadTest : public ::testing::Test {
  protected:
    EngineDownloadTest() {
        app->download_dir = folder.path();
        // An ephemeral context keeps its cookies and other data in memory, so no test sees what an
        // earlier one stored.
        context = webkit_web_context_new_ephemeral();
        view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show_all(window);
        // A toast finds its window in two steps, from view to label and from label to window. This
        // view leads to popup; the "kezo" entry is where a view without a label reports.
        app->labels[view] = "kezo-popup-1";
        app->windows["kezo-popup-1"] = popup;
        app->windows["kezo"] = main_window;
        install_download_handler(view, DownloadHandlerContext{app});
        // Both counters hang on the raw fixture pointer. WebKit emits "finished" after a failure
        // too, so the two numbers meet whether downloads succeed or not.
        g_signal_connect(
            context, "download-started",
            G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer self) {
                auto* test = static_cast<EngineDownloadTest*>(self);
                ++test->started;
                g_signal_connect(download, "finished",
                                 G_CALLBACK(+[](WebKitDownload*, gpointer self) {
                                     ++static_cast<EngineDownloadTest*>(self)->finished;
                                 }),
                                 self);
            }),
            this);
    }
    ~EngineDownloadTest() override {
        // A download the test no longer waits for (a refused one ends after
        // its toast) still reports to this fixture: it must end before it goes.
        EXPECT_TRUE(testing::run_until([this] { return finished == started; }))
            << started << " downloads started, " << finished << " finished";
        // The window owns the view, so destroying it lets the view go as well; the context came
        // with a reference of its own, which is dropped afterwards.
        gtk_widget_destroy(window);
        g_object_unref(context);
    }

    // Shows the given HTML as if it came from base, without requesting base from the server, and
    // returns once the load has ended. The base gives the page its origin.
    void load(const std::string& html, const std::string& base) {
        bool loaded = false;
        gulong id =
            g_signal_connect(view, "load-changed",
                             G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                                 if (event == WEBKIT_LOAD_FINISHED) {
                                     *static_cast<bool*>(flag) = true;
                                 }
                             }),
                             &loaded);
        webkit_web_view_load_html(view, html.c_str(), base.c_str());
        ASSERT_TRUE(testing::run_until([&] { return loaded; }));
        // The handler writes to a local variable, so it must be gone before this method returns
        // and the view loads something else.
        g_signal_handler_disconnect(view, id);
    }

    // Starts the script and does not wait for it; callers watch for its effect, such as a new
    // toast. The -1 says that the text ends at its null byte.
    void run_script(const std::string& script) {
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    }

    // Toasts shown in either window so far: one ends every engine download.
    std::size_t toasts() const { return popup->scripts.size() + main_window->scripts.size(); }

    // Clicks a link to a blob with the download name given, and waits for its end.
    void download_blob(const std::string& name, const std::string& body) {
        // Counting from the toasts already shown lets one test call this several times: each call
        // waits for one more, not for the first.
        std::size_t before = toasts();
        // Name and body pass through the JSON writer, which turns them into quoted and escaped
        // JavaScript strings, so quotes or backslashes in them cannot break the script.
        run_script(
            "(() => { const a = document.createElement('a');"
            "a.href = URL.createObjectURL(new Blob([" +
            nlohmann::json(body).dump() + "]));a.download = " + nlohmann::json(name).dump() +
            ";document.body.appendChild(a);a.click(); })()");
        ASSERT_TRUE(testing::run_until([&] { return toasts() > before; }));
    }

    ScratchFolder folder;
    TestServer server;
    // Held by shared pointers because the download handler and the commands take a share of the
    // app as well.
    std::shared_ptr<FakeApp> app = std::make_shared<FakeApp>();
    std::shared_ptr<FakeWindow> popup = std::make_shared<FakeWindow>();
    std::shared_ptr<FakeWindow> main_window = std::make_shared<FakeWindow>();
    WebKitWebContext* context = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* window = nullptr;
    int started = 0;
    int finished = 0;
};

TEST_F(EngineDownloadTest, ABlobPhotoTakesTheNextFreeNameAndOffersToReveal) {
    // The wanted name is taken before the download begins, so the new file must become photo-1.png
    // and the older one must keep its content.
    folder.write("photo.png", "older");
    load("<body>photos</body>", server.url("/"));
    download_blob("photo.png", "PNGDATA");
    EXPECT_EQ(folder.read("photo.png"), "older");
    EXPECT_EQ(folder.read("photo-1.png"), "PNGDATA");
    // Comparing the whole folder also shows that no temporary file stays behind.
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"photo.png", "photo-1.png"}));
    EXPECT_EQ(app->state->last_download(), folder.file("photo-1.png"));
    EXPECT_EQ(popup->scripts, std::vector<std::string>{kSavedToast});
    EXPECT_TRUE(main_window->scripts.empty());

    // The toast's action: the file manager is handed exactly that file.
    FakeFileManager file_manager;
    std::optional<Status> revealed;
    reveal_download(*app, reveal_in_file_manager, [&](Status status) { revealed = status; });
    ASSERT_TRUE(testing::run_until([&] { return revealed.has_value(); }));
    ASSERT_TRUE(*revealed) << revealed->error();
    // The file manager receives URIs, not paths, so the expected path is converted the same way;
    // the string belongs to the caller and is freed below.
    char* uri = g_filename_to_uri(folder.file("photo-1.png").c_str(), nullptr, nullptr);
    EXPECT_EQ(file_manager.shown, std::vector<std::vector<std::string>>{{uri}});
    g_free(uri);
}

TEST_F(EngineDownloadTest, NothingToRevealBeforeTheFirstDownload) {
    std::optional<Status> revealed;
    reveal_download(*app, reveal_in_file_manager, [&](Status status) { revealed = status; });
    // There is no wait here: with nothing to reveal, the callback must have run before
    // reveal_download returned.
    ASSERT_TRUE(revealed.has_value());
    EXPECT_EQ(revealed->error(), "No finished download to show");
}

TEST_F(EngineDownloadTest, NamesWithHashesPercentsAndSpacesLandAsGiven) {
    load("<body>names</body>", server.url("/"));
    // Each body repeats its name, which ties a saved file to the name that was asked for.
    // "a%20b.png" must not be decoded, " spaced out .txt" loses only its leading space, and
    // "sub/dir/x#y.txt" keeps just its last part.
    for (const char* name :
         {"my photo #1.png", "a%20b.png", " spaced out .txt", "sub/dir/x#y.txt"}) {
        download_blob(name, name);
    }
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"my photo #1.png", "a%20b.png",
                                                       "spaced out .txt", "x#y.txt"}));
    EXPECT_EQ(folder.read("a%20b.png"), "a%20b.png");
    EXPECT_EQ(folder.read("x#y.txt"), "sub/dir/x#y.txt");
}

TEST_F(EngineDownloadTest, ABodyCutShortShowsTheFailureToastAndLeavesNothing) {
    // A value set beforehand shows that a failed download leaves the record of the last good one
    // alone.
    app->state->set_last_download("/earlier");
    // Announces more than it sends, then the connection goes.
    RawServer raw(
        "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n"
        "Content-Disposition: attachment; filename=cut.bin\r\n\r\n" +
            std::string(5000, 'x'),
        0);
    load("<body>cut</body>", server.url("/"));
    // Starts the download from the program's side instead of a link in the page; it passes through
    // the same installed handler.
    webkit_web_view_download_uri(view, raw.url("/cut").c_str());
    ASSERT_TRUE(testing::run_until([&] { return toasts() > 0; }));
    EXPECT_EQ(popup->scripts, std::vector<std::string>{kFailedToast});
    EXPECT_EQ(app->state->last_download(), "/earlier");
    for (const std::string& entry : folder.entries()) {
        ADD_FAILURE() << "left behind: " << entry;
    }
}

TEST_F(EngineDownloadTest, UntilItEndsADownloadHasOnlyAHiddenName) {
    // Half the body, then the connection stays open until the server goes.
    auto raw = std::make_unique<RawServer>(
        "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n"
        "Content-Disposition: attachment; filename=slow.bin\r\n\r\n" +
            std::string(100000, 's'),
        60000);
    load("<body>slow</body>", server.url("/"));
    WebKitDownload* download = webkit_web_view_download_uri(view, raw->url("/slow").c_str());
    // Waits until the 100000 bytes sent have arrived. The other half of the announced 200000 never
    // comes, so the download is surely still running when the folder is read.
    ASSERT_TRUE(testing::run_until(
        [&] { return webkit_download_get_received_data_length(download) >= 100000; }));
    std::set<std::string> during = folder.entries();
    EXPECT_FALSE(during.empty());
    for (const std::string& entry : during) {
        EXPECT_TRUE(is_hidden_download_name(entry)) << entry;
    }
    // What a killed program leaves is removed at the next start.
    remove_stale_download_files(folder.path());
    // The partial file is removed while its download still runs, so the failure that follows has
    // to cope with a file that is already gone.
    EXPECT_TRUE(folder.entries().empty());
    // Dropping the server closes the connection and ends the download as a failure. Without this
    // it would stay open and the fixture's destructor would wait for it.
    raw.reset();
    ASSERT_TRUE(testing::run_until([&] { return toasts() > 0; }));
    EXPECT_EQ(popup->scripts, std::vector<std::string>{kFailedToast});
    EXPECT_TRUE(folder.entries().empty());
}

TEST_F(EngineDownloadTest, AnUnusableFolderRefusesTheDownloadWithTheCannotSaveToast) {
    // A relative path is no valid download folder, so the download has to be refused before
    // anything is written.
    app->download_dir = "relative";
    load("<body>refused</body>", server.url("/"));
    // This returns at the toast, which may come before the download reports its end; the fixture's
    // destructor waits for the rest.
    download_blob("refused.txt", "x");
    EXPECT_EQ(popup->scripts, std::vector<std::string>{kCannotSaveToast});
    EXPECT_TRUE(folder.entries().empty());
}

TEST_F(EngineDownloadTest, AViewWithoutAWindowReportsInTheMainWindow) {
    // Without its label the view leads to no window, so the toast has to go to the main one.
    app->labels.erase(view);
    load("<body>main</body>", server.url("/"));
    // An empty download name falls back to "download".
    download_blob("", "nameless");
    EXPECT_EQ(folder.read("download"), "nameless");
    EXPECT_EQ(main_window->scripts, std::vector<std::string>{kSavedToast});
}

TEST_F(EngineDownloadTest, CommandDownloadsSendTheViewsCookiesHttpOnlyIncluded) {
    // Page scripts cannot read an HttpOnly cookie, so finding "session" in a later request proves
    // that the cookies come from the view's cookie store.
    server.on("/login", [](SoupServerMessage* message, const std::string&) {
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        soup_message_headers_append(headers, "Set-Cookie", "session=s3cret; HttpOnly; Path=/");
        soup_message_headers_append(headers, "Set-Cookie", "theme=dark; Path=/");
        TestServer::reply(message, 200, "<body>in</body>", "text/html");
    });
    // The redirect leads to the same server and port under another host name, which makes it
    // another origin to which the cookies do not belong.
    server.on("/to-other", [this](SoupServerMessage* message, const std::string&) {
        TestServer::redirect(message, 302, server.url("/file", "localhost"));
    });
    server.on("/file", [](SoupServerMessage* message, const std::string&) {
        TestServer::reply(message, 200, "data");
    });
    bool loaded = false;
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                         if (event == WEBKIT_LOAD_FINISHED) {
                             *static_cast<bool*>(flag) = true;
                         }
                     }),
                     &loaded);
    // A real request is needed here: load() hands HTML straight to the view, and no Set-Cookie
    // header would be received.
    webkit_web_view_load_uri(view, server.url("/login").c_str());
    ASSERT_TRUE(testing::run_until([&] { return loaded; }));

    // Wraps the view as the window a command download asks for its address and cookies, in place
    // of the fake windows.
    auto source = std::make_shared<WebViewDownloadWindow>(view);
    EXPECT_EQ(source->current_url(), server.url("/login"));
    // The last field is the page's address, from which the Referer header is made.
    DownloadFileParams params{server.url("/to-other"), "file.txt", std::nullopt, std::nullopt,
                              server.url("/login")};
    std::optional<Status> outcome;
    download_file(source, app, params, [&](Status status) { outcome = status; });
    ASSERT_TRUE(testing::run_until([&] { return outcome.has_value(); }));
    ASSERT_TRUE(*outcome) << outcome->error();
    auto first = server.requests("/to-other").at(0);
    EXPECT_EQ(first["cookie"], "session=s3cret; theme=dark");
    EXPECT_EQ(first["referer"], server.url("/login"));
    auto second = server.requests("/file").at(0);
    EXPECT_EQ(second.count("cookie"), 0u);
    EXPECT_EQ(second["referer"], server.url("/"));
    EXPECT_EQ(folder.read("file.txt"), "data");
}

TEST_F(EngineDownloadTest, TheCommandAnswersThePageCall) {
    server.on("/doc.txt", [](SoupServerMessage* message, const std::string&) {
        TestServer::reply(message, 200, "doc");
    });
    load("<body>calls</body>", server.url("/"));
    // Builds a page call by hand and waits for its answer. The responder writes through a
    // reference to the caller's variable, so that variable must outlive the call.
    auto call_with = [this](nlohmann::json args,
                            std::optional<std::pair<bool, nlohmann::json>>& answer) {
        vessa::Invocation call{
            "download_file",
            std::move(args),
            "kezo",
            "kezo",
            {},
            vessa::GObjectPtr<WebKitWebView>::retain(view),
            vessa::Responder("download_file", [&answer](bool ok, nlohmann::json payload) {
                answer = std::make_pair(ok, payload);
            })};
        start_download_file(call, app);
        EXPECT_TRUE(testing::run_until([&] { return answer.has_value(); }));
    };
    std::optional<std::pair<bool, nlohmann::json>> saved;
    // Nested pairs whose first part is a string become a JSON object, here {"params": {"url": ...,
    // "filename": ...}}.
    call_with({{"params", {{"url", server.url("/doc.txt")}, {"filename", "doc.txt"}}}}, saved);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->first) << saved->second.dump();
    // Success carries no value: the page receives null.
    EXPECT_TRUE(saved->second.is_null());
    EXPECT_EQ(folder.read("doc.txt"), "doc");

    std::optional<std::pair<bool, nlohmann::json>> refused;
    // The same call without "filename" must be answered with a refusal that names the missing
    // field, not left without an answer.
    call_with({{"params", {{"url", server.url("/doc.txt")}}}}, refused);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->first);
    EXPECT_EQ(refused->second,
              "invalid args `params` for command `download_file`: missing field `filename`");
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    // Loopback servers only: a proxy of the machine's must not stand in between.
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        g_unsetenv(name);
    }
    // A session bus of this program's own, so its fake file manager meets no other.
    const char* display = g_getenv("DISPLAY");
    // Copied because the pointer from g_getenv may no longer hold once the environment changes.
    std::string kept = display ? display : "";
    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    // The bus must be up before GTK starts and before any test asks for the session bus, so that
    // those connections reach the private one.
    g_test_dbus_up(bus);
    g_setenv("DISPLAY", kept.c_str(), TRUE);  // the private bus takes it away
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept so that the private bus can be stopped before the program ends with it.
    int status = RUN_ALL_TESTS();
    g_test_dbus_down(bus);
    g_object_unref(bus);
    return status;
}
