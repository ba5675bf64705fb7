// The camera and microphone question against real WebKitGTK with its mock
// capture devices: the page asks, the test answers the dialog.

#include <gtest/gtest.h>

#include "app/window/window_builder.h"
#include "support.h"

namespace kezo {
namespace {

using testing::page_json;
using testing::wait_until;

// Null until main fills it, ahead of RUN_ALL_TESTS; SetUp dereferences it without a check. The
// tests share this one application, though each builds a window of its own.
vessa::App* g_app = nullptr;

// Scans the toplevel windows of the process for a visible message dialog and returns null when
// there is none. With several visible, the last in the list wins. The pointer is borrowed from GTK
// and must not be used once the dialog is destroyed.
GtkMessageDialog* open_dialog() {
    GList* windows = gtk_window_list_toplevels();
    GtkMessageDialog* found = nullptr;
    for (GList* it = windows; it != nullptr; it = it->next) {
        if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
            found = GTK_MESSAGE_DIALOG(it->data);
        }
    }
    // The list cells belong to the caller but the widgets in them do not, so only the list is
    // freed.
    g_list_free(windows);
    return found;
}

std::string dialog_text(GtkMessageDialog* dialog) {
    gchar* text = nullptr;
    // g_object_get hands out a newly allocated copy of the string, which has to be freed once it
    // is in the std::string.
    g_object_get(dialog, "text", &text, nullptr);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

// The button labels in their order on screen.
std::vector<std::string> button_labels(GtkMessageDialog* dialog) {
    // The dialog is asked for its accept button, whose parent is the box that holds the whole
    // button row. Without such a button the result is an empty list, which fails the comparison in
    // the test instead of crashing.
    GtkWidget* allow = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    std::vector<std::string> labels;
    if (allow == nullptr) {
        return labels;
    }
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(allow)));
    for (GList* it = children; it != nullptr; it = it->next) {
        if (GTK_IS_BUTTON(it->data)) {
            labels.emplace_back(gtk_button_get_label(GTK_BUTTON(it->data)));
        }
    }
    g_list_free(children);
    return labels;
}

// Gives each test a fresh window, view and request counters. A test calls start, answers what
// wait_for_dialog returns, then reads the page's result with outcome. Answers given in one test
// can still affect the next, so the order of the tests matters.
class MediaPermission : public ::testing::Test {
  protected:
    void SetUp() override {
        vessa::WebviewWindowBuilder builder("media",
                                            std::string(testing::kTestBase) + "index.html");
        // A new, uniquely named directory for each window keeps stored web data of earlier tests
        // and runs out of this one. The returned string is ours to free.
        gchar* dir = g_dir_make_tmp("kezo-media-XXXXXX", nullptr);
        builder.data_directory(dir).visible(true);
        g_free(dir);
        Result<vessa::WindowHandle> window = builder.build(*g_app);
        ASSERT_TRUE(window) << window.error();
        window_ = std::move(window).value();
        view_ = window_.webview();
        WebKitWebView* view = view_.get();
        // Sees each request before the shell's handler and passes it on.
        g_signal_connect(view, "permission-request", G_CALLBACK(&MediaPermission::count_request),
                         &seen_);
        // Must stay below the connect call: handlers run in the order they were connected and the
        // emission ends at the first that returns TRUE, so a counter connected later could miss
        // requests.
        configure_webkit_view(view, webview_hook_state(*g_app));
        // Mock devices let getUserMedia succeed on a machine with no camera or microphone.
        webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
        ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view); }));
    }
    void TearDown() override {
        // The test's own reference to the view goes first, so that it does not keep the view alive
        // past the window destroyed below.
        view_.reset();
        if (vessa::GObjectPtr<GtkWindow> window = window_.gtk_window()) {
            gtk_widget_destroy(GTK_WIDGET(window.get()));
        }
    }

    // A screen sharing request counts in both fields: one getDisplayMedia call that reaches the
    // signal gives user_media 1 and display 1.
    struct Seen {
        int user_media = 0;
        int display = 0;
    };
    static gboolean count_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
        auto* seen = static_cast<Seen*>(data);
        if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
            seen->user_media++;
            if (webkit_user_media_permission_is_for_display_device(
                    WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))) {
                seen->display++;
            }
        }
        // FALSE lets the emission go on to the next handler. TRUE would claim the request here,
        // with nobody left to answer it.
        return FALSE;
    }

    // A new document, so that the engine's own memory of this page's answers
    // does not stand in for the shell's.
    void reload() {
        webkit_web_view_reload(view_.get());
        wait_until([&] { return !webkit_web_view_is_loading(view_.get()); });
    }

    // Starts a capture call in the page without waiting for it.
    void start(const std::string& call) {
        // The script returns 1 at once and the promise settles later into window.__media: null
        // while the question is open, then 'granted' or the name of the error. It has to return
        // early, because the test must be free to answer the dialog. Granted tracks are stopped
        // immediately so that no capture runs on.
        page_json(view_.get(), "window.__media = null; " + call +
                                   ".then(s => { s.getTracks().forEach(t => t.stop());"
                                   " window.__media = 'granted'; },"
                                   " e => { window.__media = e.name; }); return 1;");
    }
    // Polls window.__media until it is no longer null. The value comes back as JSON text, so a
    // string keeps its quotes: granted is compared as "\"granted\"". A failed evaluation counts as
    // not settled yet, and a wait that gives up leaves "null", which matches no expected result.
    std::string outcome() {
        std::string result;
        wait_until([&] {
            result = page_json(view_.get(), "return window.__media;").value_or("null");
            return result != "null";
        });
        return result;
    }
    // Returns null if no dialog turns up in time, so callers assert on the result before they use
    // it.
    GtkMessageDialog* wait_for_dialog() {
        GtkMessageDialog* dialog = nullptr;
        wait_until([&] { return (dialog = open_dialog()) != nullptr; });
        return dialog;
    }
    vessa::WindowHandle window_;
    vessa::GObjectPtr<WebKitWebView> view_;
    Seen seen_;
};

// Runs first: the decisions last for the whole test program.
TEST_F(MediaPermission, ChineseTextsAndClosingAsksAgain) {
    g_setenv("LC_ALL", "zh_CN.UTF-8", TRUE);
    start("navigator.mediaDevices.getUserMedia({video: true})");
    GtkMessageDialog* dialog = wait_for_dialog();
    // Cleared before the first ASSERT, which leaves the test on failure; the later tests expect
    // English texts.
    g_unsetenv("LC_ALL");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog_text(dialog), "localhost 想使用摄像头");
    EXPECT_EQ(button_labels(dialog), (std::vector<std::string>{"不允许", "允许"}));
    // Escape or the window manager's close button: no answer is kept.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    EXPECT_EQ(outcome(), "\"NotAllowedError\"");
    EXPECT_EQ(open_dialog(), nullptr);

    // Asked again; a dialog that goes without any answer still denies.
    reload();
    start("navigator.mediaDevices.getUserMedia({video: true})");
    dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    EXPECT_EQ(outcome(), "\"NotAllowedError\"");
}

TEST_F(MediaPermission, AllowIsAskedOnceAndRemembered) {
    start("navigator.mediaDevices.getUserMedia({audio: true, video: true})");
    GtkMessageDialog* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog_text(dialog), "localhost wants to use your camera and microphone");
    EXPECT_EQ(button_labels(dialog), (std::vector<std::string>{"Don't Allow", "Allow"}));
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window_.gtk_window().get());
    // Emits the same response signal as a click on the Allow button.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(outcome(), "\"granted\"");
    EXPECT_EQ(open_dialog(), nullptr);

    // The same question from a new document is answered without a dialog.
    reload();
    start("navigator.mediaDevices.getUserMedia({audio: true, video: true})");
    EXPECT_EQ(outcome(), "\"granted\"");
    EXPECT_EQ(open_dialog(), nullptr);
    // Both calls reached the permission signal, so the second grant came from a remembered answer
    // and not from the engine skipping the request.
    EXPECT_EQ(seen_.user_media, 2);
}

TEST_F(MediaPermission, DenialIsRememberedAndEscapeAsksAgain) {
    // Camera alone is a question of its own, even after both were allowed.
    start("navigator.mediaDevices.getUserMedia({video: true})");
    GtkMessageDialog* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog_text(dialog), "localhost wants to use your camera");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    EXPECT_EQ(outcome(), "\"NotAllowedError\"");

    reload();
    start("navigator.mediaDevices.getUserMedia({video: true})");
    EXPECT_EQ(outcome(), "\"NotAllowedError\"");
    EXPECT_EQ(open_dialog(), nullptr);
    // The count of 2 shows that the silent second denial also went through the handler.
    EXPECT_EQ(seen_.user_media, 2);

    start("navigator.mediaDevices.getUserMedia({audio: true})");
    dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog_text(dialog), "localhost wants to use your microphone");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    EXPECT_EQ(outcome(), "\"NotAllowedError\"");

    // Closing the microphone dialog stored nothing, so the same question shows a dialog again
    // after the reload, and this time it can be allowed.
    reload();
    start("navigator.mediaDevices.getUserMedia({audio: true})");
    dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(outcome(), "\"granted\"");
}

TEST_F(MediaPermission, ScreenSharingIsDeniedWithoutAQuestion) {
    start("navigator.mediaDevices.getDisplayMedia({video: true})");
    EXPECT_EQ(outcome(), "\"NotAllowedError\"");
    // Proves that the denial answered a real display request, not a call that failed before it
    // asked for permission.
    EXPECT_EQ(seen_.display, 1);
    EXPECT_EQ(open_dialog(), nullptr);
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    // GTK takes its own options out of argv before GoogleTest reads the rest, and it must be
    // initialised before the application and its windows are made.
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    kezo::g_app = kezo::testing::make_test_app("com.kezo.test.media", "media-test");
    return RUN_ALL_TESTS();
}
