/*
 * Stores and finds camera and microphone answers in a sorted map keyed by site and requested
 * devices. Callers build the key from media_site and media_decision_key, then look it up before
 * asking.
 */
#include "app/media_permission/media_decisions.h"

#include "util/url.h"

namespace kezo {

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

// Audio alone on example.com gives "example.com|10", a separate answer from "example.com|11" for
// both.
std::string media_decision_key(const std::string& site, bool audio, bool video) {
    return site + "|" + (audio ? "1" : "0") + (video ? "1" : "0");
}

void remember_media_decision(MediaDecisions& decisions, const std::string& key, bool allowed) {
    decisions.allowed_by_key[key] = allowed;
}

MediaDecision lookup_media_decision(const MediaDecisions& decisions, const std::string& key) {
    auto found = decisions.allowed_by_key.find(key);
    if (found == decisions.allowed_by_key.end()) {
        return MediaDecision::Undecided;
    }
    return found->second ? MediaDecision::Allowed : MediaDecision::Denied;
}

bool origin_has_granted_media(const MediaDecisions& decisions, const std::string& prefix) {
    const auto& entries = decisions.allowed_by_key;
    // Keys sharing a prefix are neighbours in the sorted map, so the scan starts at the first
    // candidate and stops at the first mismatch. The closing bar in the prefix keeps example.com
    // apart from example.com.au.
    for (auto it = entries.lower_bound(prefix); it != entries.end(); ++it) {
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
