#pragma once

#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/media_permission/media_decisions.h"
#include "vessa/gobject_ptr.h"

namespace kezo {

// One open question: it holds the pending request until the dialog goes, and
// the application's answers it adds to.
struct MediaPromptState {
    std::string key;
    vessa::GObjectPtr<WebKitPermissionRequest> request;
    std::shared_ptr<MediaDecisions> decisions;
    bool done = false;

    MediaPromptState(std::string decision_key, WebKitPermissionRequest* pending,
                     std::shared_ptr<MediaDecisions> answers);
    MediaPromptState(const MediaPromptState&) = delete;
    MediaPromptState& operator=(const MediaPromptState&) = delete;
    ~MediaPromptState();
};

void answer_permission_request(WebKitPermissionRequest* request, bool allowed);

// Opens the modal question for a user-media request and leaves the request
// pending until the dialog answers it.
void show_media_prompt(WebKitWebView* view, WebKitPermissionRequest* request,
                       const std::string& site, const std::string& key, bool audio, bool video,
                       std::shared_ptr<MediaDecisions> decisions);

void on_media_prompt_response(GtkDialog* dialog, gint response, gpointer state) noexcept;

}  // namespace kezo
