#pragma once
// The avalanche track's harmony, read from the data file the game reads too.

#include <cstdint>
#include <string>
#include <vector>

#include "util/result.h"

namespace music {

struct GridChord {
    std::string name;
    double root_hz = 0.0;            // the bass note the game's booms land on
    std::vector<int> pitch_classes;  // chord tones, 0 = C
};

struct AvalancheGrid {
    int sample_rate = 0;
    int64_t beat_frames = 0;
    int beats_per_bar = 0;
    int64_t bar_frames = 0;
    int bars = 0;
    int64_t lead_in_frames = 0;
    std::vector<GridChord> bar_chords;  // one per bar of the loop
};

kezo::Result<AvalancheGrid> parse_avalanche_grid(const std::string& json_text);
kezo::Result<AvalancheGrid> read_avalanche_grid(const std::string& path);

}  // namespace music
