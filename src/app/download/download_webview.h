#pragma once

#include <memory>

#include <webkit2/webkit2.h>

#include "app/download/download_host.h"
#include "vessa/gobject_ptr.h"

namespace kezo {

// The DownloadWindow of a web view, which it holds weakly: once the view is
// gone, toasts fail, there is no address and no cookies.
class WebViewDownloadWindow : public DownloadWindow {
  public:
    explicit WebViewDownloadWindow(WebKitWebView* view)
        : view_(std::make_unique<vessa::WeakRef<WebKitWebView>>(view)) {}

    Status evaluate_script(const std::string& script) override;
    std::optional<std::string> current_url() override;
    void cookies_for(const std::string& url,
                     std::function<void(std::vector<Cookie>)> done) override;

  private:
    std::unique_ptr<vessa::WeakRef<WebKitWebView>> view_;
};

}  // namespace kezo
