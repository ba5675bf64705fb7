#pragma once

#include <string>

#include "util/ui_language.h"

namespace kezo {

struct MediaPromptText {
    std::string message;
    std::string deny_label;
    std::string allow_label;
};

// "camera and microphone", "camera" or "microphone" (or their Chinese forms).
std::string media_device_text(bool audio, bool video, UiLanguage language);

// The question and its two buttons; both Chinese languages share one text.
MediaPromptText media_prompt_text(const std::string& site, bool audio, bool video,
                                  UiLanguage language);

}  // namespace kezo
