#include "app/window/download_app.h"

#include "app/download/download_webview.h"
#include "app/window/life_cycle.h"

namespace kezo {

namespace {

class ShellDownloadApp : public DownloadApp {
  public:
    explicit ShellDownloadApp(vessa::App& app) : app_(app) {}

    std::optional<std::string> download_dir_setting() override {
        std::shared_ptr<MultiWindowState> state = app_.try_state<MultiWindowState>();
        if (!state) {
            return std::nullopt;
        }
        return state->kezo_config.download_dir;
    }
    std::shared_ptr<DownloadState> download_state() override {
        return app_.try_state<DownloadState>();
    }
    std::shared_ptr<DownloadWindow> window_for_label(const std::string& label) override {
        std::optional<vessa::WindowHandle> window = app_.window(label);
        if (!window) {
            return nullptr;
        }
        vessa::GObjectPtr<WebKitWebView> view = window->webview();
        return view ? std::make_shared<WebViewDownloadWindow>(view.get()) : nullptr;
    }
    std::optional<std::string> label_of(WebKitWebView* view) override {
        return app_.windows().label_of(view);
    }
    std::shared_ptr<DownloadReservations> download_reservations() override {
        return app_.managed<DownloadReservations>();
    }

  private:
    // The application outlives every web view and download.
    vessa::App& app_;
};

}  // namespace

std::shared_ptr<DownloadApp> shell_download_app(vessa::App& app) {
    return std::make_shared<ShellDownloadApp>(app);
}

}  // namespace kezo
