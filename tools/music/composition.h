#pragma once
// The two compositions, as scores for the renderer.

#include "avalanche_grid.h"
#include "score.h"

namespace music {

// Counts musical time in frames.
struct Timeline {
    int64_t beat = 0;
    int steps_per_beat = 4;
    int64_t bar() const { return beat * 4; }
    int64_t step() const { return beat / steps_per_beat; }
    int64_t at(int bar_index, double beats) const {
        return bar_index * bar() + static_cast<int64_t>(beats * static_cast<double>(beat));
    }
    int64_t beats(double b) const { return static_cast<int64_t>(b * static_cast<double>(beat)); }
};

// "fresh powder": calm, 96 beats a minute, 72 bars = 180 s, in D major.
Track calm_track();

// The chase: harmony and bass follow the grid bar by bar.
Track avalanche_track(const AvalancheGrid& grid);

}  // namespace music
