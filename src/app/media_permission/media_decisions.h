#pragma once

#include <map>
#include <string>

namespace kezo {

enum class MediaDecision { Undecided, Allowed, Denied };

// The site of an address: its host alone, or "" when the address is missing,
// does not parse or has no host.
std::string media_site(const char* uri);

// "site|AV" with A and V "1" or "0" for the audio and video flags.
std::string media_decision_key(const std::string& site, bool audio, bool video);

// The user's answers, one record per application shared by all its web
// views (the same site under the main window and a popup asks once). Kept on
// the main thread only and never saved: a new run asks again.
struct MediaDecisions {
    std::map<std::string, bool> allowed_by_key;
};

void remember_media_decision(MediaDecisions& decisions, const std::string& key, bool allowed);
MediaDecision lookup_media_decision(const MediaDecisions& decisions, const std::string& key);
// True when some allowed key begins with `prefix` ("site|").
bool origin_has_granted_media(const MediaDecisions& decisions, const std::string& prefix);

}  // namespace kezo
