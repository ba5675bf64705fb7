// A window keeps its GTK application, and so its signal handlers, alive
// after the App that built it is gone: a signal that comes then reaches no
// App and does nothing, rather than reach a freed one.

#include <gtest/gtest.h>

#include "support.h"
#include "vessa/application.h"
#include "vessa/webview_builder.h"

namespace kezo {
namespace {

struct Seen {
    int window_events = 0;
    int page_loads = 0;
};

// Only one application of a process registers: a second one on the same
// bus fails to.
std::unique_ptr<vessa::App> make_app(const char* identifier, const std::shared_ptr<Seen>& seen,
                                     bool registered) {
    vessa::AppConfig config;
    config.identifier = identifier;
    config.product_name = "late-signal-test";
    vessa::Builder builder;
    builder.web_context_setup(&testing::register_test_scheme);
    builder.on_window_event([seen](vessa::App&, const vessa::WindowHandle&, vessa::WindowEvent&) {
        ++seen->window_events;
    });
    builder.on_page_load([seen](vessa::App&, const vessa::WindowHandle&,
                                const vessa::PageLoadEvent&) { ++seen->page_loads; });
    std::unique_ptr<vessa::App> app = builder.build(config, vessa::Context{}).value();
    if (registered) {
        g_application_register(G_APPLICATION(app->gtk()), nullptr, nullptr);
    }
    return app;
}

TEST(AppHandle, GivesTheAppWhileItLivesAndNothingOnceItIsGone) {
    auto seen = std::make_shared<Seen>();
    std::unique_ptr<vessa::App> app = make_app("com.kezo.test.handle", seen, false);
    vessa::AppHandle handle(*app);
    EXPECT_EQ(handle.get(), app.get());
    // Kept by someone else, the GTK application outlives the App.
    auto application = vessa::GObjectPtr<GtkApplication>::retain(app->gtk());
    app.reset();
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_EQ(vessa::AppHandle().get(), nullptr);
}

TEST(LateSignal, AWindowThatOutlivesItsAppReportsNothingAndDoesNotCrash) {
    auto seen = std::make_shared<Seen>();
    std::unique_ptr<vessa::App> app = make_app("com.kezo.test.late", seen, true);
    vessa::WebviewWindowBuilder builder("late", std::string(testing::kTestBase) + "index.html");
    g_autofree gchar* dir = g_dir_make_tmp("kezo-late-XXXXXX", nullptr);
    builder.data_directory(dir);
    Result<vessa::WindowHandle> window = builder.build(*app);
    ASSERT_TRUE(window) << window.error();
    vessa::GObjectPtr<GtkWindow> gtk_window = window->gtk_window();
    vessa::GObjectPtr<WebKitWebView> view = window->webview();
    ASSERT_TRUE(testing::wait_until([&] { return !webkit_web_view_is_loading(view.get()); }));
    // While the App lives, the window's close request reaches it.
    gboolean kept = FALSE;
    int before = seen->window_events;
    g_signal_emit_by_name(gtk_window.get(), "delete-event", nullptr, &kept);
    EXPECT_EQ(seen->window_events, before + 1);

    app.reset();
    int events = seen->window_events;
    int loads = seen->page_loads;
    // Every handler of the window and its view comes after its App is gone:
    // a close request, a load, and the window's end.
    g_signal_emit_by_name(gtk_window.get(), "delete-event", nullptr, &kept);
    EXPECT_FALSE(kept);
    webkit_web_view_load_uri(view.get(), (std::string(testing::kTestBase) + "other.html").c_str());
    ASSERT_TRUE(testing::wait_until([&] { return !webkit_web_view_is_loading(view.get()); }));
    gtk_widget_destroy(GTK_WIDGET(gtk_window.get()));
    testing::round_trip();
    EXPECT_EQ(seen->window_events, events);
    EXPECT_EQ(seen->page_loads, loads);
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
