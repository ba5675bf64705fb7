/*
 * Answers what the download code asks of the application: the folder setting, the shared state,
 * and the way between window labels and web views. Each method takes the application from a handle
 * first and has an answer ready for when it is gone. Nothing but the handle is stored, so every
 * call sees the current state.
 */
#include "app/window/download_app.h"

#include "app/download/download_webview.h"
#include "app/window/life_cycle.h"

namespace kezo {

namespace {

class ShellDownloadApp : public DownloadApp {
  public:
    explicit ShellDownloadApp(vessa::App& app) : app_(app) {}

    std::optional<std::string> download_dir_setting() override {
        vessa::App* app = app_.get();
        std::shared_ptr<MultiWindowState> state =
            app != nullptr ? app->try_state<MultiWindowState>() : nullptr;
        if (!state) {
            return std::nullopt;
        }
        // Returned by value, so the setting stays valid after the state is released.
        return state->kezo_config.download_dir;
    }
    std::shared_ptr<DownloadState> download_state() override {
        vessa::App* app = app_.get();
        return app != nullptr ? app->try_state<DownloadState>() : nullptr;
    }
    std::shared_ptr<DownloadWindow> window_for_label(const std::string& label) override {
        vessa::App* app = app_.get();
        std::optional<vessa::WindowHandle> window =
            app != nullptr ? app->window(label) : std::nullopt;
        if (!window) {
            return nullptr;
        }
        // A window that is found may still have no web view; both cases give null.
        vessa::GObjectPtr<WebKitWebView> view = window->webview();
        return view ? std::make_shared<WebViewDownloadWindow>(view.get()) : nullptr;
    }
    std::optional<std::string> label_of(WebKitWebView* view) override {
        vessa::App* app = app_.get();
        return app != nullptr ? app->windows().label_of(view) : std::nullopt;
    }
    std::shared_ptr<DownloadReservations> download_reservations() override {
        vessa::App* app = app_.get();
        // The fallback names the base class explicitly, since a plain call would come back to this
        // override without end.
        return app != nullptr ? app->managed<DownloadReservations>()
                              : DownloadApp::download_reservations();
    }

  private:
    // Kept by a web view, which may outlive the application: once it is
    // gone, a download has no settings, state or windows of it.
    vessa::AppHandle app_;
};

}  // namespace

std::shared_ptr<DownloadApp> shell_download_app(vessa::App& app) {
    return std::make_shared<ShellDownloadApp>(app);
}

}  // namespace kezo
