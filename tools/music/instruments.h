#pragma once
// The synthesizer's voices. Each factory returns an instrument whose voices
// depend only on the note (and its seed).

#include "score.h"

namespace music {

struct PadSound {
    double brightness = 1800.0;  // filter cutoff at full swell, Hz
    double attack = 1.2;
    double release = 2.5;
    double detune_cents = 14.0;
};
Instrument pad(PadSound sound);

Instrument bell();  // FM bell for arpeggios, long ring
Instrument electric_piano();
Instrument warm_bass();   // rounded plucked bass for the calm track
Instrument sub_bass();    // sine sub, follows the gate
Instrument drive_bass();  // two detuned saws through an enveloped low-pass
Instrument flute_lead();  // breathy soft lead with delayed vibrato
Instrument saw_lead();    // bright lead for the chase
Instrument pluck();       // short filtered saw pluck

struct KickSound {
    double start_hz = 150.0;
    double decay = 0.32;
    double click = 0.6;
};
// The kick's body settles on the note's pitch, so it can be tuned to the bass.
Instrument kick(KickSound sound);
Instrument snare();
Instrument clap();
Instrument rim();
Instrument hat(double decay);  // metallic hat; short closed or longer open
Instrument shaker();
Instrument crash();
Instrument riser();  // noise sweep up over the gate

}  // namespace music
