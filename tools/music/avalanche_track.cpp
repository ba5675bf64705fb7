/*
 * Composes the avalanche track as note lists, one layer per instrument, from the chords of an
 * AvalancheGrid. avalanche_track walks the bars, picks each bar's chord from the grid and its
 * arrangement from a fixed table of 8-bar blocks, and lets a Writer add first the rhythm notes and
 * then the harmony notes. The Writer's layers and its running note number are shared by all these
 * calls, so their order affects the seeds the notes get. finish comes last, because it sets the
 * mix and moves the layers out into the Track.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "composition.h"
#include "instruments.h"

namespace music {
namespace {

constexpr int kBlockBars = 8;

// Chord tones from `low` upwards, `count` of them.
std::vector<int> tones_from(const GridChord& chord, int low, int count) {
    std::vector<int> out;
    // The loop ends only once `count` tones are found, so the chord needs at least one pitch class
    // from 0 to 11. For {0, 4, 7}, low 54 and count 4 it gives 55, 60, 64, 67.
    for (int p = low; static_cast<int>(out.size()) < count; p++) {
        int pc = p % 12;
        if (std::find(chord.pitch_classes.begin(), chord.pitch_classes.end(), pc) !=
            chord.pitch_classes.end()) {
            out.push_back(p);
        }
    }
    return out;
}

// How much happens in each block of 8 bars.
struct Block {
    bool hats;
    bool open_hats;
    int lead;  // 0 none, 1 hook A, 2 hook B
    bool lead_octave;
    bool full_kick;
    bool riser_into_next;
};

// The fourth block drops hats, lead and full kick and carries a riser, so the fifth comes in as a
// contrast. The last block has a riser too, leading back to the start of a 64-bar loop.
const std::array<Block, 8> kBlocks{{
    {true, false, 0, false, true, false},
    {true, true, 1, false, true, false},
    {true, true, 2, false, true, false},
    {false, false, 0, false, false, true},
    {true, true, 1, true, true, false},
    {true, true, 2, false, true, false},
    {true, true, 1, true, true, false},
    {true, true, 2, true, true, true},
}};

// A hook note: step within the bar (16 a bar), length in steps, index into
// the bar's chord tones.
struct Hit {
    int step, length, tone;
};
// The first list plays in even bars of a block and the second in odd ones, as an answer. Tone
// indexes must stay below 6, the number of lead tones harmony() prepares.
const std::array<std::vector<Hit>, 2> kHookA{{
    {{0, 3, 3}, {3, 3, 2}, {6, 2, 3}, {8, 2, 4}, {10, 2, 3}, {12, 4, 2}},
    {{0, 2, 2}, {2, 2, 1}, {4, 4, 0}, {8, 2, 1}, {10, 2, 2}, {12, 2, 3}, {14, 2, 4}},
}};
const std::array<std::vector<Hit>, 2> kHookB{{
    {{0, 2, 4}, {3, 2, 3}, {6, 2, 4}, {8, 1, 5}, {9, 1, 4}, {10, 2, 3}, {12, 4, 2}},
    {{0, 6, 3}, {6, 2, 2}, {8, 2, 1}, {10, 2, 2}, {12, 4, 0}},
}};
// One index per step: each group of four starts one chord tone higher than the group before. The
// highest index is 5, which is why harmony() asks for six arpeggio tones.
constexpr std::array<int, 16> kArp{0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 4};

// Holds the layers while the bars are written. The unnamed namespace keeps it apart from the
// different struct of the same name in calm_track.cpp.
struct Writer {
    Timeline time;
    Layer kicks{"kick", kick({160.0, 0.24, 0.7})};
    Layer sub{"sub", sub_bass()};
    Layer bass{"bass", drive_bass()};
    Layer pads{"pad", pad({3200.0, 0.35, 0.8, 16.0})};
    Layer arps{"arp", pluck()};
    Layer lead{"lead", saw_lead()};
    Layer lead_high{"lead octave", saw_lead()};
    Layer claps{"clap", clap()};
    Layer snares{"snare", snare()};
    Layer hats{"hat", hat(0.03)};
    Layer open_hats{"open hat", hat(0.16)};
    Layer crashes{"crash", crash()};
    Layer risers{"riser", riser()};
    // Goes up by one for every note, so each gets its own seed input. Adding or removing a note
    // shifts the seeds of all the notes written after it.
    uint64_t serial = 0;

    void add(Layer& layer, int64_t start, int64_t length, double pitch, double velocity,
             double pan) {
        layer.notes.push_back({start, length, pitch, velocity, pan, seed_of(++serial, 29)});
    }

    int64_t step_at(int bar, int step) const { return bar * time.bar() + step * time.step(); }

    void rhythm(int bar, const GridChord& chord, const Block& blk, int in_block) {
        double root = hz_midi(chord.root_hz);
        bool last = in_block == kBlockBars - 1;
        for (int beat = 0; beat < 4; beat++) {
            // Without the full kick, beats 0 and 2 play, and the last two bars of the block fill
            // in all four. If a riser leads on, the very last beat is left silent, so the next
            // block's first kick stands out.
            bool hit = blk.full_kick || beat % 2 == 0 || in_block >= 6;
            if (hit && !(last && blk.riser_into_next && beat == 3 && !blk.full_kick)) {
                add(kicks, step_at(bar, beat * 4), time.step(), root, 1.0, 0);
            }
        }
        // The sub holds the root for the whole bar; the booms land on it.
        add(sub, step_at(bar, 0), time.bar() - time.step() / 4, root, 1.0, 0);
        for (int step = 0; step < 16; step++) {
            if (step % 4 == 0) {
                continue;  // leave room for the kick
            }
            if (!blk.full_kick && step % 2 == 1) {
                continue;
            }
            // Steps 11 and 15 jump up an octave. Both are odd, so blocks without the full kick,
            // which keep only steps 2, 6, 10 and 14, never reach the jump.
            double pitch = root + (step % 4 == 3 && step > 8 ? 12 : 0);
            add(bass, step_at(bar, step), time.step() * 4 / 5, pitch, step % 2 ? 0.8 : 1.0, 0);
        }
        if (blk.hats) {
            for (int step = 0; step < 16; step++) {
                add(hats, step_at(bar, step), time.step(), 0, step % 2 ? 0.55 : 0.8,
                    step % 4 == 1 ? -0.4 : 0.3);
            }
        }
        if (blk.open_hats) {
            for (int step = 2; step < 16; step += 4) {
                add(open_hats, step_at(bar, step), time.step(), 0, 0.8,
                    step % 8 == 2 ? 0.45 : -0.2);
            }
        }
        // A block without the full kick gets its backbeat only from its fifth bar on.
        if (blk.full_kick || in_block >= 4) {
            add(claps, step_at(bar, 4), time.step(), 0, 1.0, 0);
            add(claps, step_at(bar, 12), time.step(), 0, 1.0, 0);
            add(snares, step_at(bar, 4), time.step(), 0, 0.7, 0.05);
            add(snares, step_at(bar, 12), time.step(), 0, 0.7, 0.05);
        }
        if (last) {
            // A roll into the next block, growing louder.
            for (int step = 8; step < 16; step++) {
                // Velocity climbs from 0.35 at step 8 to 0.35 + 0.08 * 7 = 0.91 at step 15. Step
                // 12 also carries the backbeat snare added above.
                add(snares, step_at(bar, step), time.step(), 0, 0.35 + 0.08 * (step - 8),
                    step % 2 ? 0.2 : -0.2);
            }
        }
        if (in_block == 0) {
            add(crashes, step_at(bar, 0), time.step(), 0, blk.full_kick ? 1.0 : 0.6, 0.35);
        }
        // Starts two bars before the block ends and lasts two bars, so it runs out just as the
        // next block begins.
        if (blk.riser_into_next && in_block == kBlockBars - 2) {
            add(risers, step_at(bar, 0), time.bar() * 2, 0, 1.0, 0);
        }
    }

    void harmony(int bar, const GridChord& chord, const Block& blk, int in_block) {
        std::vector<int> pad_tones = tones_from(chord, 54, 4);
        // The four tones spread evenly in pan: -0.45, -0.15, 0.15 and 0.45.
        for (size_t k = 0; k < pad_tones.size(); k++) {
            hold_or_add(
                pads,
                {step_at(bar, 0), time.bar() - time.step(), static_cast<double>(pad_tones[k]), 0.8,
                 -0.45 + 0.3 * static_cast<double>(k), seed_of(++serial, 29)},
                time.step() * 2);
        }
        std::vector<int> arp_tones = tones_from(chord, 66, 6);
        for (int step = 0; step < 16; step++) {
            double vel = step % 4 == 0 ? 0.9 : (step % 2 ? 0.55 : 0.7);
            add(arps, step_at(bar, step), time.step(), arp_tones[kArp[step]], vel,
                step % 2 ? 0.7 : -0.7);
        }
        if (blk.lead == 0) {
            return;
        }
        const auto& hook = blk.lead == 1 ? kHookA : kHookB;
        // Index 0 is the lowest chord tone from 64 upwards: {0, 4, 7} gives 64, 67, 72, 76, 79,
        // 84.
        std::vector<int> lead_tones = tones_from(chord, 64, 6);
        bool answer = in_block % 2 == 1;
        for (const Hit& h : hook[answer ? 1 : 0]) {
            // The last bar of a block ends the phrase on the root.
            int tone = (in_block == kBlockBars - 1 && h.step >= 12) ? 0 : h.tone;
            int64_t start = step_at(bar, h.step);
            // Stops a fifth of a step early, so that back-to-back hook notes stay separate.
            int64_t length = time.step() * h.length - time.step() / 5;
            add(lead, start, length, lead_tones[tone], 0.9, 0.0);
            if (blk.lead_octave) {
                add(lead_high, start, length, lead_tones[tone] + 12, 0.6, 0.0);
            }
        }
    }

    Track finish(const AvalancheGrid& grid) {
        Track track;
        // Length, lead-in and beat come from the grid rather than from the notes, so they match
        // the data file.
        track.loop_frames = grid.bars * grid.bar_frames;
        track.lead_in_frames = grid.lead_in_frames;
        track.beat_frames = grid.beat_frames;
        track.reverb_seconds = 1.6;
        track.reverb_damping_hz = 7000;
        track.delay_frames = time.step() * 3;
        track.delay_feedback = 0.32;
        track.compress_threshold_db = -10.0;
        track.compress_ratio = 2.5;
        track.limit_db = 4.0;
        // Sets a layer's mix and moves it into the track, which leaves the member empty of notes.
        // finish can therefore run only once, and a new layer is not heard until it gets a line
        // below.
        auto put = [&](Layer& l, double level, double reverb, double delay, double pump) {
            l.level_db = level;
            l.reverb_send = reverb;
            l.delay_send = delay;
            l.pump_depth = pump;
            track.layers.push_back(std::move(l));
        };
        put(kicks, -15.0, 0.02, 0.0, 0.0);
        put(sub, -17.0, 0.0, 0.0, 0.45);
        put(bass, -19.0, 0.02, 0.0, 0.3);
        put(pads, -23.0, 0.35, 0.0, 0.65);
        put(arps, -26.0, 0.25, 0.35, 0.35);
        put(lead, -19.0, 0.3, 0.25, 0.1);
        put(lead_high, -27.0, 0.35, 0.3, 0.1);
        put(claps, -24.0, 0.3, 0.0, 0.0);
        put(snares, -24.0, 0.25, 0.0, 0.0);
        put(hats, -30.0, 0.1, 0.0, 0.0);
        put(open_hats, -30.0, 0.15, 0.0, 0.2);
        put(crashes, -28.0, 0.25, 0.0, 0.0);
        put(risers, -28.0, 0.35, 0.2, 0.0);
        return track;
    }
};

}  // namespace

Track avalanche_track(const AvalancheGrid& grid) {
    Writer w;
    // Has to be set before the first note, since every start and length is worked out from it.
    w.time = Timeline{grid.beat_frames};
    for (int bar = 0; bar < grid.bars; bar++) {
        // Relies on `bar_chords` having an entry for each of the grid's bars, as
        // parse_avalanche_grid makes sure.
        const GridChord& chord = grid.bar_chords[bar];
        // The arrangement repeats after 64 bars, so bar 70 uses block 0 again, with in_block 6.
        const Block& blk = kBlocks[(bar / kBlockBars) % kBlocks.size()];
        int in_block = bar % kBlockBars;
        w.rhythm(bar, chord, blk, in_block);
        w.harmony(bar, chord, blk, in_block);
    }
    return w.finish(grid);
}

}  // namespace music
