#include "app/media_permission/media_decisions.h"

#include <map>

#include "util/url.h"

namespace kezo {
namespace {

std::map<std::string, bool>& media_decisions() {
    // Every handler runs on the GTK main thread, so that thread's map is the
    // process's map.
    thread_local std::map<std::string, bool> decisions;
    return decisions;
}

}  // namespace

std::string media_site(const char* uri) {
    if (uri == nullptr) {
        return "";
    }
    Result<Url> url = parse_url(uri);
    if (!url) {
        return "";
    }
    return url->host();
}

std::string media_decision_key(const std::string& site, bool audio, bool video) {
    return site + "|" + (audio ? "1" : "0") + (video ? "1" : "0");
}

void remember_media_decision(const std::string& key, bool allowed) {
    media_decisions()[key] = allowed;
}

MediaDecision lookup_media_decision(const std::string& key) {
    auto found = media_decisions().find(key);
    if (found == media_decisions().end()) {
        return MediaDecision::Undecided;
    }
    return found->second ? MediaDecision::Allowed : MediaDecision::Denied;
}

bool origin_has_granted_media(const std::string& prefix) {
    const auto& decisions = media_decisions();
    for (auto it = decisions.lower_bound(prefix); it != decisions.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) {
            break;
        }
        if (it->second) {
            return true;
        }
    }
    return false;
}

}  // namespace kezo
