#pragma once
// What a composition hands the renderer: layers of notes, each played by one
// instrument, with the layer's level, stereo place and effect sends.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dsp.h"

namespace music {

struct Note {
    int64_t start = 0;    // frame within the loop (wraps around it)
    int64_t length = 0;   // gate length in frames
    double pitch = 60.0;  // MIDI note number, fractional allowed
    double velocity = 1.0;
    double pan = 0.0;   // -1 left .. 1 right
    uint64_t seed = 0;  // for the voice's noise and phases
};

// An instrument renders one note into a buffer of `frames_for(note)` frames,
// starting at the note's start.
struct Instrument {
    std::function<int64_t(const Note&)> frames_for;
    std::function<void(const Note&, Stereo&)> render;
};

struct Layer {
    Layer(std::string layer_name, Instrument voice)
        : name(std::move(layer_name)), instrument(std::move(voice)) {}

    std::string name;
    Instrument instrument;
    std::vector<Note> notes;
    double gain = 1.0;
    // When set, the layer is scaled so its level while it plays (RMS over the
    // stretches where it sounds) sits at this many dB, before the master.
    std::optional<double> level_db;
    double reverb_send = 0.0;
    double delay_send = 0.0;
    double pump_depth = 0.0;  // sidechain-style dip on every beat
};

// Adds a note, or, when the same pitch is still held up to `start` (within
// `slack` frames), lengthens that note instead: common tones of successive
// chords keep ringing, as a player holding them would.
inline void hold_or_add(Layer& layer, const Note& note, int64_t slack) {
    for (auto it = layer.notes.rbegin(); it != layer.notes.rend(); ++it) {
        if (it->start + it->length + slack < note.start) {
            break;
        }
        if (it->pitch == note.pitch && it->start + it->length <= note.start) {
            it->length = note.start + note.length - it->start;
            return;
        }
    }
    layer.notes.push_back(note);
}

struct Track {
    int64_t loop_frames = 0;
    int64_t lead_in_frames = 0;
    int64_t beat_frames = 0;
    double reverb_seconds = 2.0;      // decay time of the room
    double reverb_damping_hz = 6000;  // high-frequency loss in the room
    int64_t delay_frames = 0;         // ping-pong echo time
    double delay_feedback = 0.35;
    double compress_threshold_db = -14.0;
    double compress_ratio = 2.0;
    double limit_db = 0.0;  // peaks the limiter shaves off, dB
    std::vector<Layer> layers;
};

}  // namespace music
