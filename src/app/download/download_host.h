#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "app/download/download_reservations.h"
#include "app/download/download_state.h"
#include "util/environment.h"
#include "util/result.h"

namespace kezo {

struct Cookie {
    std::string name;
    std::string value;
};

// What a download needs of the window that started it. Called on the main thread.
class DownloadWindow {
  public:
    virtual ~DownloadWindow() = default;
    // Starts evaluating a script in the page's main frame without waiting for it.
    virtual Status evaluate_script(const std::string& script) = 0;
    // The web view's current address; absent when it has none.
    virtual std::optional<std::string> current_url() = 0;
    // The cookies the engine would send to `url` (HttpOnly ones included), in
    // its order; empty on error. `done` runs once, later, on the main thread.
    virtual void cookies_for(const std::string& url,
                             std::function<void(std::vector<Cookie>)> done) = 0;
};

// What downloads need of the application. Called on the main thread.
class DownloadApp {
  public:
    virtual ~DownloadApp() = default;
    // `download_dir` of the managed configuration; absent when none is managed.
    virtual std::optional<std::string> download_dir_setting() = 0;
    // The managed DownloadState, or null.
    virtual std::shared_ptr<DownloadState> download_state() = 0;
    // The web-view window with this label, or null.
    virtual std::shared_ptr<DownloadWindow> window_for_label(const std::string& label) = 0;
    // The label of a web view, when it belongs to a web-view window.
    virtual std::optional<std::string> label_of(WebKitWebView* view) = 0;
    // The destinations the application's downloads hold; one that keeps none
    // of its own has a set of its own.
    virtual std::shared_ptr<DownloadReservations> download_reservations() { return reservations_; }

  private:
    std::shared_ptr<DownloadReservations> reservations_ = std::make_shared<DownloadReservations>();
};

// resolve_download_dir for the application's setting.
Result<std::string> resolve_app_download_dir(const std::optional<std::string>& download_dir,
                                             const Environment& env);

// Shows a toast in the window's page; a failure is only logged.
void show_toast(DownloadWindow& window, const std::string& text);

// Records `path` as the last download (when the application keeps one) and
// shows the success toast, with the reveal action when there is a path.
void report_download_success(DownloadApp& app, DownloadWindow& window,
                             const std::optional<std::string>& path,
                             const std::optional<std::string>& language);

}  // namespace kezo
