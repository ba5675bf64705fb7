/*
 * Asks the user about a media request in a modal dialog and passes the answer to WebKit.
 * show_media_prompt returns at once; the dialog's response handler later records the choice,
 * answers the request and destroys the dialog. A MediaPromptState owned by the signal connection
 * carries the request between them, and its done flag ensures the request is answered once.
 */
#include "app/media_permission/media_prompt.h"

#include <memory>
#include <utility>

#include "app/media_permission/media_decisions.h"
#include "app/media_permission/media_prompt_text.h"
#include "util/ui_language.h"
#include "vessa/guarded.h"

namespace kezo {
namespace {

GtkWindow* parent_window_of(WebKitWebView* view) {
    // For a view outside any window GTK returns the topmost widget it finds, so the result is
    // checked before the cast. The dialog then has no parent.
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (top == nullptr || !gtk_widget_is_toplevel(top) || !GTK_IS_WINDOW(top)) {
        return nullptr;
    }
    return GTK_WINDOW(top);
}

void drop_prompt_state(gpointer state, GClosure*) {
    delete static_cast<MediaPromptState*>(state);
}

}  // namespace

// Takes its own reference to the request, which must stay alive until the user answers.
MediaPromptState::MediaPromptState(std::string decision_key, WebKitPermissionRequest* pending,
                                   std::shared_ptr<MediaDecisions> answers)
    : key(std::move(decision_key)),
      request(vessa::GObjectPtr<WebKitPermissionRequest>::retain(pending)),
      decisions(std::move(answers)) {}

MediaPromptState::~MediaPromptState() {
    // A dialog that went without an answer (its parent closed) must not
    // leave the page waiting.
    if (!done) {
        answer_permission_request(request.get(), false);
    }
}

void answer_permission_request(WebKitPermissionRequest* request, bool allowed) {
    if (allowed) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
}

void show_media_prompt(WebKitWebView* view, WebKitPermissionRequest* request,
                       const std::string& site, const std::string& key, bool audio, bool video,
                       std::shared_ptr<MediaDecisions> decisions) {
    MediaPromptText text = media_prompt_text(site, audio, video, detect_ui_language());
    // The message is passed through "%s" so that a percent sign in it isn't read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(
        parent_window_of(view),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", text.message.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), text.deny_label.c_str(), GTK_RESPONSE_REJECT);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text.allow_label.c_str(), GTK_RESPONSE_ACCEPT);
    // The handler owns the state; it goes with the dialog.
    auto* state = std::make_unique<MediaPromptState>(key, request, std::move(decisions)).release();
    // GLib calls drop_prompt_state when the connection goes away, with or without a response.
    g_signal_connect_data(dialog, "response", G_CALLBACK(&on_media_prompt_response), state,
                          &drop_prompt_state, static_cast<GConnectFlags>(0));
    gtk_widget_show(dialog);
}

void on_media_prompt_response(GtkDialog* dialog, gint response, gpointer data) noexcept {
    auto* state = static_cast<MediaPromptState*>(data);
    if (state->done) {
        return;
    }
    // Set before the dialog is destroyed, because the state's destructor would otherwise deny the
    // request a second time.
    state->done = true;
    bool allowed = response == GTK_RESPONSE_ACCEPT;
    // Closed without a choice: deny this once and ask again next time.
    if (allowed || response == GTK_RESPONSE_REJECT) {
        // Inserting into the map can throw, and this callback is noexcept.
        vessa::guarded("Remembering a camera answer",
                       [&] { remember_media_decision(*state->decisions, state->key, allowed); });
    }
    answer_permission_request(state->request.get(), allowed);
    // Destroying the dialog ends the connection that owns the state, so the state must not be used
    // after this.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace kezo
