/*
 * Composes the wording of the camera and microphone question in English or Chinese, naming the
 * device first and then setting that phrase into the sentence after the site.
 */
#include "app/media_permission/media_prompt_text.h"

namespace kezo {
namespace {

bool is_chinese(UiLanguage language) {
    return language != UiLanguage::English;
}

}  // namespace

std::string media_device_text(bool audio, bool video, UiLanguage language) {
    bool chinese = is_chinese(language);
    if (video && audio) {
        return chinese ? "摄像头和麦克风" : "camera and microphone";
    }
    if (video) {
        return chinese ? "摄像头" : "camera";
    }
    // Also reached when both flags are false, so a caller has to ask for at least one device.
    return chinese ? "麦克风" : "microphone";
}

MediaPromptText media_prompt_text(const std::string& site, bool audio, bool video,
                                  UiLanguage language) {
    std::string device = media_device_text(audio, video, language);
    if (is_chinese(language)) {
        return {site + " 想使用" + device, "不允许", "允许"};
    }
    return {site + " wants to use your " + device, "Don't Allow", "Allow"};
}

}  // namespace kezo
