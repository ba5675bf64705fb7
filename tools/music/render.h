#pragma once
// Turns a track's score into 16-bit stereo frames: lead-in, then the loop.

#include <cstdint>
#include <vector>

#include "score.h"

namespace music {

struct RenderedTrack {
    std::vector<int16_t> samples;  // interleaved left, right
};

// The loop is rendered circularly: note tails, echoes and the room's decay
// that run past the loop's end continue at its start, so the end flows into
// the start. The lead-in is a copy of the loop's last `lead_in_frames`.
RenderedTrack render_track(const Track& track, unsigned threads);

}  // namespace music
