/*
 * Settles a web view's permission requests from answers already given and opens a dialog only when
 * there is none for a camera or microphone request. Each check relies on the ones before it:
 * device list, then kinds that are not user media, then screen capture. A true result means that
 * the request was answered or handed to the dialog.
 */
#include "app/media_permission/permission_request.h"

#include <string>

#include "app/media_permission/media_decisions.h"
#include "app/media_permission/media_prompt.h"

namespace kezo {

bool handle_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               const std::shared_ptr<MediaDecisions>& decisions) {
    std::string site = media_site(webkit_web_view_get_uri(view));
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        answer_permission_request(request, origin_has_granted_media(*decisions, site + "|"));
        return true;
    }
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        return false;
    }
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // The camera question never covers screen sharing.
    if (webkit_user_media_permission_is_for_display_device(media)) {
        answer_permission_request(request, false);
        return true;
    }
    bool audio = webkit_user_media_permission_is_for_audio_device(media);
    bool video = webkit_user_media_permission_is_for_video_device(media);
    std::string key = media_decision_key(site, audio, video);
    MediaDecision decided = lookup_media_decision(*decisions, key);
    if (decided != MediaDecision::Undecided) {
        answer_permission_request(request, decided == MediaDecision::Allowed);
        return true;
    }
    // The key goes along so that the dialog's answer belongs to the same key the lookup above
    // used.
    show_media_prompt(view, request, site, key, audio, video, decisions);
    return true;
}

}  // namespace kezo
