/*
 * Composes the calm track, a 72-bar loop, from tables held in the code. calm_track walks the bars,
 * finds each bar's section in kForm and its chord by name, and has a Writer add harmony and drums
 * bar by bar, while a melody is written for all 8 bars at once at the start of its section. The
 * last bar looks ahead to the first, so the bass leads across the loop point. All notes share one
 * running number that feeds their seeds and their played unevenness, so the order of the calls
 * matters, and finish must come last because it moves the layers out.
 */
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "composition.h"
#include "instruments.h"

namespace music {
namespace {

constexpr int64_t kBeat = 30000;  // 96 beats a minute
// 72 bars of 4 beats are 288 beats, which last 180 s at 96 a minute. It has to stay a multiple of
// kPhraseBars, since kForm holds kBars / kPhraseBars = 9 sections.
constexpr int kBars = 72;         // 180 s
constexpr int kPhraseBars = 8;

// In every entry of the table below, pad[0] lies an octave above `bass`. The keys and the bell
// arpeggio use only pad[1] to pad[4].
struct Chord {
    int bass;                // root for the bass, MIDI
    std::array<int, 5> pad;  // voicing, low to high
};

// The table is built on the first call and then shared. Callers look names up with at(), which
// throws on a name that is not in it.
const std::map<std::string, Chord>& chords() {
    static const std::map<std::string, Chord> table{
        {"Dmaj9", {38, {50, 57, 61, 64, 66}}}, {"Bm7", {35, {47, 54, 57, 62, 66}}},
        {"Gmaj9", {31, {43, 54, 57, 59, 62}}}, {"A9sus", {33, {45, 52, 55, 59, 62}}},
        {"A7", {33, {45, 52, 55, 61, 64}}},    {"F#m7", {30, {42, 52, 57, 61, 64}}},
        {"Em9", {28, {40, 50, 54, 55, 59}}},   {"A6", {33, {45, 52, 54, 57, 61}}},
    };
    return table;
}

using Phrase = std::array<const char*, kPhraseBars>;
// The three progressions differ in how they close: verse and chorus end on A7, the bridge on
// A9sus. Each name must match a key in chords() exactly.
const Phrase kVerse{"Dmaj9", "Bm7", "Gmaj9", "A9sus", "Dmaj9", "Bm7", "Gmaj9", "A7"};
const Phrase kChorus{"Gmaj9", "F#m7", "Em9", "A9sus", "Gmaj9", "F#m7", "Em9", "A7"};
const Phrase kBridge{"Bm7", "Gmaj9", "Dmaj9", "A6", "Bm7", "Gmaj9", "Em9", "A9sus"};

// A melody note: beat within the 8-bar phrase, length in beats, MIDI pitch.
struct Tone {
    double beat, length;
    int pitch;
};

// Beats run from 0 to 32 over the whole phrase, so beat 16 is the start of the fifth bar. The
// pitches are all in D major, which third_below relies on to find its scale step.
const std::vector<Tone> kVerseTune{
    {0, 1.5, 78},   {1.5, .5, 76}, {2, 1, 74},     {3, 1, 69},    {4, 1.5, 71},   {5.5, .5, 73},
    {6, 1, 74},     {7, 1, 78},    {8, 2, 76},     {10, .5, 74},  {10.5, .5, 71}, {11, 1, 74},
    {12, 3, 76},    {15, .5, 69},  {15.5, .5, 73}, {16, 1.5, 78}, {17.5, .5, 81}, {18, 1, 78},
    {19, 1, 76},    {20, 1.5, 74}, {21.5, .5, 76}, {22, 1, 78},   {23, 1, 83},    {24, 1.5, 81},
    {25.5, .5, 78}, {26, 1, 76},   {27, 1, 74},    {28, 2, 76},   {30, 1, 73},    {31, 1, 69},
};

const std::vector<Tone> kChorusTune{
    {0, .5, 74},    {.5, .5, 76}, {1, 1, 78},     {2, 2, 83},     {4, 1.5, 81}, {5.5, .5, 78},
    {6, 1, 76},     {7, 1, 73},   {8, 1, 74},     {9, 1, 76},     {10, 1, 79},  {11, 1, 78},
    {12, 3, 76},    {15, .5, 74}, {15.5, .5, 76}, {16, 1, 78},    {17, .5, 79}, {17.5, .5, 78},
    {18, 1, 74},    {19, 1, 71},  {20, 1.5, 73},  {21.5, .5, 76}, {22, 2, 81},  {24, 1.5, 79},
    {25.5, .5, 78}, {26, 1, 76},  {27, 1, 71},    {28, 2, 73},    {30, 1, 76},  {31, 1, 69},
};

const std::vector<Tone> kBridgeTune{
    {0, 4, 78},  {4, 4, 74},  {8, 2, 74},  {10, 2, 71}, {12, 4, 73}, {16, 4, 78},
    {20, 2, 74}, {22, 2, 76}, {24, 2, 79}, {26, 2, 78}, {28, 4, 76},
};

// A third below within D major, for the second voice.
int third_below(int pitch) {
    // D major counted from D = 2, with C sharp written as 13 rather than 1 so that the list keeps
    // rising.
    static constexpr std::array<int, 7> scale{2, 4, 6, 7, 9, 11, 13};
    // Folds the pitch into 2 to 13 to match the list: 73 gives 71 % 12 + 2 = 13.
    int pc = ((pitch - 2) % 12 + 12) % 12 + 2;
    for (size_t i = 0; i < scale.size(); i++) {
        if (scale[i] == pc) {
            // Five steps up in a seven-note scale is the same note name as two steps down. For 78
            // the class is 6, the target 2 and the drop 4, giving 74.
            int target = scale[(i + 5) % 7];
            int down = pc - target;
            // The target lies above the note when the step wraps round the list: for 74, 2 - 11 =
            // -9 becomes 3, giving 71.
            if (down <= 0) {
                down += 12;
            }
            return pitch - down;
        }
    }
    // Pitches outside the scale get a plain minor third.
    return pitch - 3;
}

// One 8-bar stretch of the loop. It points to phrase and tune tables that live as long as the
// program, so sections can share them.
struct Section {
    const Phrase* chords;
    const std::vector<Tone>* tune;  // null: no melody
    int drums;                      // 0 none, 1 shaker only, 2 light, 3 full
    bool keys;                      // electric piano comping
    bool bass_groove;               // walking pattern instead of long notes
    bool counter;                   // second voice a third below
    bool bell_tune;                 // tune on the bell instead of the lead
    double arp_rate;                // bell arpeggio notes a beat (0 none)
};

// The loop: an intro-like opening and closing, so the end runs into the start.
const std::array<Section, kBars / kPhraseBars> kForm{{
    {&kVerse, nullptr, 0, false, false, false, false, 1},
    {&kVerse, &kVerseTune, 2, true, true, false, false, 2},
    {&kChorus, &kChorusTune, 3, true, true, false, false, 2},
    {&kVerse, &kVerseTune, 3, true, true, true, false, 2},
    {&kBridge, &kBridgeTune, 1, true, false, false, true, 1},
    {&kChorus, &kChorusTune, 3, true, true, false, false, 2},
    {&kVerse, &kVerseTune, 3, true, true, true, false, 2},
    {&kChorus, &kChorusTune, 3, true, true, true, false, 2},
    {&kVerse, nullptr, 1, false, false, false, false, 1},
}};

// Gathers the notes of the whole track, layer by layer, until finish() hands them over.
struct Writer {
    Timeline time{kBeat};
    Layer pads{"pad", pad({2400.0, 1.4, 3.0, 13.0})};
    Layer bells{"bells", bell()};
    Layer keys{"keys", electric_piano()};
    Layer bass{"bass", warm_bass()};
    Layer lead{"lead", flute_lead()};
    Layer second{"second voice", bell()};
    Layer tune_bell{"bell tune", bell()};
    Layer kicks{"kick", kick({110.0, 0.28, 0.25})};
    Layer rims{"rim", rim()};
    Layer claps{"clap", clap()};
    Layer shakers{"shaker", shaker()};
    Layer hats{"hat", hat(0.035)};
    Layer crashes{"crash", crash()};
    uint64_t serial = 0;

    void add(Layer& layer, int64_t start, int64_t length, double pitch, double velocity,
             double pan) {
        layer.notes.push_back({start, length, pitch, velocity, pan, seed_of(++serial, 17)});
    }

    // A player's touch: velocity a little uneven, timing within a few ms.
    void add_played(Layer& layer, int64_t start, int64_t length, double pitch, double velocity,
                    double pan, double loose_ms) {
        // Seeded from the note number before add() raises it, so the touch is different from note
        // to note but the same on every run.
        Noise touch(seed_of(serial, 91));
        double vel = velocity * (0.9 + 0.2 * touch.unit());
        // Turns milliseconds into frames; dividing by 1000.0 keeps the fraction until the final
        // cast.
        int64_t shift = static_cast<int64_t>(touch.next() * loose_ms * kRate / 1000.0);
        add(layer, start + shift, length, pitch, vel, pan);
    }

    // Swing: the second sixteenth of each eighth comes a little late.
    int64_t swung(int bar, int step) const {
        // Dividing by 4.0 keeps the quarter beats: step 5 is beat 1.25. Only odd steps are moved,
        // by a sixth of a step.
        int64_t at = time.at(bar, step / 4.0);
        return step % 2 == 1 ? at + time.step() / 6 : at;
    }

    void harmony(int bar, const Chord& chord, const Chord& next, const Section& s) {
        int64_t b = time.bar();
        for (size_t k = 0; k < chord.pad.size(); k++) {
            double pan = -0.4 + 0.2 * static_cast<double>(k);
            hold_or_add(pads,
                        {time.at(bar, 0), b - time.beats(0.1), static_cast<double>(chord.pad[k]),
                         0.8, pan, seed_of(++serial, 17)},
                        time.beats(0.5));
        }
        if (s.keys) {
            for (size_t k = 1; k < chord.pad.size(); k++) {
                double pan = (k % 2 ? -0.3 : 0.3);
                // Rolled slightly from the lowest note up.
                int64_t roll = static_cast<int64_t>(k - 1) * kRate * 6 / 1000;
                add_played(keys, time.at(bar, 0) + roll, time.beats(1.4), chord.pad[k], 0.75, pan,
                           2.0);
                add_played(keys, time.at(bar, 2.5) + roll / 2, time.beats(0.45), chord.pad[k], 0.5,
                           pan, 2.0);
            }
        }
        if (s.bass_groove) {
            // Root, fifth, octave and fifth: the offsets 7 and 12 are semitones above the chord's
            // bass note.
            add(bass, time.at(bar, 0), time.beats(1.4), chord.bass, 1.0, 0);
            add(bass, time.at(bar, 1.5), time.beats(0.4), chord.bass + 7, 0.7, 0);
            add(bass, time.at(bar, 2), time.beats(1.0), chord.bass + 12, 0.8, 0);
            add(bass, time.at(bar, 3), time.beats(0.45), chord.bass + 7, 0.65, 0);
            // A step towards the next root.
            int lead_in = next.bass > chord.bass ? next.bass - 1 : next.bass + 2;
            add(bass, time.at(bar, 3.5), time.beats(0.45), lead_in, 0.7, 0);
        } else {
            add(bass, time.at(bar, 0), time.beats(3.8), chord.bass, 0.85, 0);
        }
        if (s.arp_rate > 0) {
            static constexpr std::array<int, 8> order{0, 1, 2, 3, 4, 3, 2, 1};
            // Rate 1 gives 4 notes that only climb, while rate 2 gives 8 that climb and come back
            // down.
            int count = static_cast<int>(4 * s.arp_rate);
            for (int i = 0; i < count; i++) {
                int k = order[i % order.size()];
                // Plays the upper four pad tones an octave up, and as the peak the lowest of them
                // two octaves up. For Dmaj9 that is 69, 73, 76, 78 and then 81.
                int pitch = k < 4 ? chord.pad[k + 1] + 12 : chord.pad[1] + 24;
                double vel = (i % 2 == 0 ? 0.55 : 0.4) * (s.arp_rate > 1 ? 0.85 : 1.0);
                add(bells, time.at(bar, i / s.arp_rate), time.beats(0.4), pitch, vel,
                    i % 2 ? 0.55 : -0.55);
            }
        }
    }

    // The levels build on each other: each early return keeps what was added so far, so level 3
    // contains everything from levels 1 and 2.
    void drums(int bar, int level, bool phrase_end) {
        if (level == 0) {
            return;
        }
        for (int step = 0; step < 16; step++) {
            // The loudest shaker falls halfway between beats, at steps 2, 6, 10 and 14; the odd
            // steps are the softest.
            double accent = step % 4 == 2 ? 1.0 : (step % 2 ? 0.55 : 0.75);
            add_played(shakers, swung(bar, step), time.step(), 0, accent * (level == 1 ? 0.6 : 1.0),
                       0.35, 3.0);
        }
        if (level < 2) {
            return;
        }
        add(kicks, time.at(bar, 0), time.step(), 38, 1.0, 0);
        add(kicks, time.at(bar, 2.5), time.step(), 38, 0.8, 0);
        // Every fourth bar gets one more kick, a quarter beat before beat 2. As phrases are 8 bars
        // long, this hits their fourth and last bars.
        if (bar % 4 == 3) {
            add(kicks, time.at(bar, 1.75), time.step(), 38, 0.6, 0);
        }
        add(rims, time.at(bar, 1), time.step(), 0, 0.9, -0.15);
        add(rims, time.at(bar, 3), time.step(), 0, 1.0, -0.15);
        if (level < 3) {
            return;
        }
        add(claps, time.at(bar, 3), time.step(), 0, 0.6, 0.1);
        for (int step = 0; step < 16; step += 2) {
            // step + 1 is always odd, so every hat here gets the swing delay. The louder ones are
            // steps 3, 7, 11 and 15.
            add_played(hats, swung(bar, step + 1), time.step(), 0, step % 4 == 2 ? 0.8 : 0.55,
                       -0.35, 2.0);
        }
        // Reached only at level 3, so quieter sections end their phrase without this fill.
        if (phrase_end) {
            add(rims, time.at(bar, 3.5), time.step(), 0, 0.7, 0.2);
            add(rims, time.at(bar, 3.75), time.step(), 0, 0.8, 0.25);
        }
    }

    // Writes the tune for a whole section in one go, so it must be called once, at the section's
    // first bar, and only when `tune` is not null.
    void melody(int first_bar, const Section& s) {
        for (const Tone& t : *s.tune) {
            // Beats beyond 4 run on into later bars, so first_bar stays the same for all tones.
            int64_t start = time.at(first_bar, t.beat);
            // Shortened to 92 percent, so a tone of one beat leaves a small gap before the next.
            int64_t length = time.beats(t.length * 0.92);
            if (s.bell_tune) {
                add(tune_bell, start, length, t.pitch, 0.7, 0.1);
                // The bell is doubled an octave below at half the velocity, and the `continue`
                // skips the lead and the second voice.
                add(tune_bell, start, length, t.pitch - 12, 0.35, -0.2);
                continue;
            }
            add_played(lead, start, length, t.pitch, t.length >= 2 ? 0.95 : 0.85, 0.05, 4.0);
            if (s.counter) {
                // Uses the exact start while the lead above is loosened, so the two voices do not
                // strike quite together.
                add(second, start, length, third_below(t.pitch), 0.5, -0.45);
            }
        }
    }

    Track finish() {
        Track track;
        track.loop_frames = kBars * time.bar();
        // Six seconds, given in frames.
        track.lead_in_frames = 6 * kRate;
        track.beat_frames = kBeat;
        track.reverb_seconds = 3.2;
        track.reverb_damping_hz = 5200;
        // Three quarters of a beat, so the echoes fall on the sixteenth grid, between the beats.
        track.delay_frames = time.beats(0.75);
        track.delay_feedback = 0.38;
        track.compress_threshold_db = -12.0;
        track.compress_ratio = 2.0;
        track.limit_db = 1.5;
        // Sets the mix and moves the layer away, so nothing may be added afterwards. Pump depth is
        // not set here and keeps the layer's default.
        auto put = [&](Layer& l, double level, double reverb, double delay) {
            l.level_db = level;
            l.reverb_send = reverb;
            l.delay_send = delay;
            track.layers.push_back(std::move(l));
        };
        put(pads, -22.0, 0.45, 0.0);
        put(bells, -25.5, 0.5, 0.35);
        put(keys, -25.0, 0.35, 0.1);
        put(bass, -21.0, 0.05, 0.0);
        put(lead, -18.5, 0.4, 0.28);
        put(second, -28.0, 0.45, 0.2);
        put(tune_bell, -23.0, 0.55, 0.35);
        put(kicks, -21.0, 0.05, 0.0);
        put(rims, -27.5, 0.3, 0.1);
        put(claps, -30.0, 0.45, 0.0);
        put(shakers, -30.0, 0.2, 0.0);
        put(hats, -30.5, 0.2, 0.0);
        put(crashes, -30.0, 0.3, 0.0);
        return track;
    }
};

}  // namespace

Track calm_track() {
    Writer w;
    for (int bar = 0; bar < kBars; bar++) {
        const Section& s = kForm[bar / kPhraseBars];
        int in_phrase = bar % kPhraseBars;
        const Chord& chord = chords().at((*s.chords)[in_phrase]);
        // Wraps round, so bar 71 leads into the chord of bar 0. Taking the section from next_bar
        // also makes the last bar of a section look into the following one.
        int next_bar = (bar + 1) % kBars;
        const Section& ns = kForm[next_bar / kPhraseBars];
        const Chord& next = chords().at((*ns.chords)[next_bar % kPhraseBars]);
        w.harmony(bar, chord, next, s);
        w.drums(bar, s.drums, in_phrase == kPhraseBars - 1);
        // Sections without a tune are skipped here, because melody() reads through the pointer
        // unchecked.
        if (in_phrase == 0 && s.tune) {
            w.melody(bar, s);
        }
        // Adding 8 modulo 9 gives the section before this one, wrapping at the start; both numbers
        // depend on the form having nine sections. With the present drum levels the crash falls on
        // bars 16 and 40.
        if (in_phrase == 0 && s.drums >= 3 && kForm[(bar / kPhraseBars + 8) % 9].drums < 3) {
            w.add(w.crashes, w.time.at(bar, 0), w.time.step(), 0, 0.8, 0.3);
        }
    }
    return w.finish();
}

}  // namespace music
