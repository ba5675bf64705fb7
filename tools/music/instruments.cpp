/*
 * Builds the synthesizer's instruments, each a pair of functions: one gives a voice's length in
 * frames, the other adds the note into a zeroed stereo buffer of that length. The factories
 * capture only settings; phases, filters and noise are created inside the render call, so several
 * threads can render notes of one instrument at once. Mono voices run through render_mono, while
 * voices with different left and right signals write both channels themselves. Random phases and
 * noise come from the note's seed, so the number and order of draws are part of the sound.
 */
#include "instruments.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace music {
namespace {

// Rounds up, so part of a frame still gets a whole one: 0.00001 s is 0.48 frames and gives 1.
int64_t seconds(double s) {
    return static_cast<int64_t>(std::ceil(s * kRate));
}

double gate_seconds(const Note& n) {
    return static_cast<double>(n.length) / kRate;
}

// Writes a mono voice into both channels with the note's pan.
template <typename Voice>
void render_mono(const Note& n, Stereo& out, Voice&& voice) {
    PanGains p = pan_gains(n.pan);
    for (size_t i = 0; i < out.frames(); i++) {
        // The voice must be called exactly once per frame and in order, because the lambdas
        // advance phases, filters and noise on each call.
        double v = voice(static_cast<double>(i) / kRate) * n.velocity;
        out.left[i] += static_cast<float>(v * p.left);
        out.right[i] += static_cast<float>(v * p.right);
    }
}

// exp(-t / tau) one frame at a time: a multiply instead of an exp per frame.
class Decay {
  public:
    explicit Decay(double tau_seconds) : step_(std::exp(-1.0 / (tau_seconds * kRate))) {}
    double next() {
        // Hands out the value before shrinking it, so the first call returns exactly 1.0. Time
        // passes only by calls: a frame that skips next() holds the decay still.
        double v = value_;
        value_ *= step_;
        return v;
    }

  private:
    double step_;
    double value_ = 1.0;
};

// The voice lasts for the note's held length plus a fixed tail. The tail has to outlast the
// release of the voice using it, since the buffer ends there whatever the level is.
Instrument fixed_length(double tail_seconds, std::function<void(const Note&, Stereo&)> render) {
    return {[tail_seconds](const Note& n) { return n.length + seconds(tail_seconds); },
            std::move(render)};
}

}  // namespace

Instrument pad(PadSound sound) {
    Adsr env{sound.attack, 1.5, 0.85, sound.release};
    return fixed_length(env.tail(), [sound, env](const Note& n, Stereo& out) {
        constexpr int kVoices = 6;
        // Offsets in units of detune_cents, paired around zero so the sound stays centred on the
        // note: with 14 cents the outer pair sits at -14 and +14. Negative entries hold the even
        // indices, which puts the flat voices mostly left and the sharp ones mostly right.
        constexpr std::array<double, kVoices> spread{-1.0, 1.0, -0.6, 0.6, -0.25, 0.25};
        Noise rng(n.seed);
        std::array<Phase, kVoices> phase;
        for (auto& p : phase) {
            p.value = rng.unit();
        }
        double base = midi_hz(n.pitch);
        std::array<double, kVoices> hz;
        for (int v = 0; v < kVoices; v++) {
            hz[v] = base * std::exp2(spread[v] * sound.detune_cents / 1200.0);
        }
        Svf fl, fr;
        double gate = gate_seconds(n);
        PanGains p = pan_gains(n.pan);
        double drift = rng.unit() * kTwoPi;
        double a0 = 0.0, a1 = 0.0;
        for (size_t i = 0; i < out.frames(); i++) {
            double t = static_cast<double>(i) / kRate;
            if ((i & 31) == 0) {
                // The envelope moves slowly: work it out every 32 frames, in between a line.
                a0 = env.at(t, gate);
                // The line ends at the envelope of the next block's first frame, which becomes
                // that block's a0, so blocks join without a step.
                a1 = env.at(t + 32.0 / kRate, gate);
            }
            double a = a0 + (a1 - a0) * static_cast<double>(i & 31) / 32.0;
            if ((i & 31) == 0) {
                // The filter opens with the swell and breathes slowly.
                double swell = std::fmin(1.0, t / (sound.attack * 1.5));
                // At full swell with brightness 1800 the cutoff moves between 1350 Hz (300 + 1500
                // * 0.7) and 1800 Hz (300 + 1500 * 1.0). The swell takes one and a half attack
                // times to get there.
                double cutoff = 300.0 + (sound.brightness - 300.0) * swell *
                                            (0.85 + 0.15 * fast_sin(drift + t * 0.9));
                fl.set(cutoff, 0.8);
                fr.set(cutoff * 1.07, 0.8);
            }
            double l = 0.0, r = 0.0;
            for (int v = 0; v < kVoices; v++) {
                double dt = phase[v].advance(hz[v]);
                double s = saw_at(phase[v].value, dt);
                // Odd voices lean left, even ones right: width from detuning.
                if (v % 2 == 0) {
                    l += s * 0.8;
                    r += s * 0.2;
                } else {
                    l += s * 0.2;
                    r += s * 0.8;
                }
            }
            double scale = a * n.velocity / kVoices;
            out.left[i] += static_cast<float>(fl.low(l) * scale * p.left);
            out.right[i] += static_cast<float>(fr.low(r) * scale * p.right);
        }
    });
}

// The modulator runs at four times the note, which puts the sidebands on odd multiples of it (3,
// 5, 7 and so on); the shimmer adds the octave. The ring fades from the strike and ignores the
// gate, so a longer note only gives it more room.
Instrument bell() {
    return fixed_length(3.2, [](const Note& n, Stereo& out) {
        double hz = midi_hz(n.pitch);
        Decay ring(0.9), bright(0.25), shine(0.4);
        render_mono(n, out, [&](double t) {
            double amp = ring.next() * std::fmin(1.0, t / 0.002);
            double index = 1.6 * bright.next() + 0.3;
            double mod = fast_sin(kTwoPi * hz * 4.0 * t) * index;
            double body = fast_sin(kTwoPi * hz * t + mod);
            double shimmer = fast_sin(kTwoPi * hz * 2.0 * t) * 0.25 * shine.next();
            return (body + shimmer) * amp * 0.5;
        });
    });
}

Instrument electric_piano() {
    return fixed_length(1.2, [](const Note& n, Stereo& out) {
        double hz = midi_hz(n.pitch);
        double gate = gate_seconds(n);
        PanGains p = pan_gains(n.pan);
        // Adding the note's place in the song to t in the tremolo lets overlapping notes sway
        // together, whenever each began.
        double start = static_cast<double>(n.start) / kRate;
        Decay ring(1.6), damper(0.12), bright(0.35), strike(0.02);
        for (size_t i = 0; i < out.frames(); i++) {
            double t = static_cast<double>(i) / kRate;
            double amp = ring.next() * std::fmin(1.0, t / 0.003);
            if (t > gate) {
                // The damper is stepped only after the gate, so it starts from 1.0 and the level
                // carries on without a jump.
                amp *= damper.next();
            }
            double index = 1.1 * bright.next() + 0.15;
            // By 0.2 s the strike has decayed to exp(-10), so dropping the tine there is inaudible
            // and saves a sine per frame.
            double tine = t < 0.2 ? fast_sin(kTwoPi * hz * 14.0 * t) * 0.08 * strike.next() : 0.0;
            double v = fast_sin(kTwoPi * hz * t + fast_sin(kTwoPi * hz * t) * index) + tine;
            v *= amp * n.velocity * 0.45;
            // A slow stereo tremolo, phased by the song's clock.
            double trem = 0.25 * fast_sin(kTwoPi * 2.6 * (start + t));
            // The sides swing in opposite directions between 0.75 and 1.25, so the sum of a
            // centred note stays steady.
            out.left[i] += static_cast<float>(v * p.left * (1.0 + trem));
            out.right[i] += static_cast<float>(v * p.right * (1.0 - trem));
        }
    });
}

Instrument warm_bass() {
    return fixed_length(0.4, [](const Note& n, Stereo& out) {
        double hz = midi_hz(n.pitch);
        double gate = gate_seconds(n);
        Svf filter;
        Phase ph;
        render_mono(n, out, [&](double t) {
            double amp = std::fmin(1.0, t / 0.004) * (0.55 + 0.45 * std::exp(-t / 0.3));
            if (t > gate) {
                amp *= std::exp(-(t - gate) / 0.06);
            }
            double dt = ph.advance(hz);
            // The cutoff follows the pitch, from six times the note down to twice it: 330 Hz
            // towards 110 Hz for a 55 Hz note.
            filter.set(hz * (2.0 + 4.0 * std::exp(-t / 0.12)), 0.9);
            double edge = filter.low(saw_at(ph.value, dt));
            return (fast_sin(kTwoPi * ph.value) * 0.75 + edge * 0.45) * amp * 0.8;
        });
    });
}

Instrument sub_bass() {
    return fixed_length(0.1, [](const Note& n, Stereo& out) {
        double hz = midi_hz(n.pitch);
        double gate = gate_seconds(n);
        Phase ph;
        render_mono(n, out, [&](double t) {
            double amp = std::fmin(1.0, t / 0.008);
            if (t > gate) {
                // The release is down to exp(-6.7), about 0.001, when the 0.1 s tail ends. A
                // slower release needs a longer tail, or the cut becomes a click.
                amp *= std::exp(-(t - gate) / 0.015);
            }
            ph.advance(hz);
            return fast_sin(kTwoPi * ph.value) * amp;
        });
    });
}

Instrument drive_bass() {
    return fixed_length(0.12, [](const Note& n, Stereo& out) {
        double hz = midi_hz(n.pitch);
        double gate = gate_seconds(n);
        Svf filter;
        Phase a, b;
        Noise rng(n.seed);
        a.value = rng.unit();
        b.value = rng.unit();
        render_mono(n, out, [&](double t) {
            double amp = std::fmin(1.0, t / 0.003);
            if (t > gate) {
                amp *= std::exp(-(t - gate) / 0.02);
            }
            // The pair beats at 0.008 times the note, about once in 2.3 s at 55 Hz; the seeded
            // start phases put each note at its own point of that beat.
            double da = a.advance(hz * 1.004);
            double db = b.advance(hz * 0.996);
            double s = saw_at(a.value, da) + saw_at(b.value, db);
            filter.set(180.0 + 1400.0 * std::exp(-t / 0.07), 1.4);
            // tanh rounds off resonant peaks and bounds the voice to 0.7 before velocity and pan.
            return std::tanh(filter.low(s) * 1.3) * amp * 0.7;
        });
    });
}

Instrument flute_lead() {
    return fixed_length(0.6, [](const Note& n, Stereo& out) {
        double hz = midi_hz(n.pitch);
        double gate = gate_seconds(n);
        Noise rng(n.seed);
        Svf breath;
        breath.set(hz * 2.0, 2.0);
        Phase ph;
        const Adsr env{0.06, 0.4, 0.8, 0.35};
        render_mono(n, out, [&](double t) {
            double amp = env.at(t, gate);
            // No vibrato for the first 0.25 s, then the depth grows to 0.4 percent, about 7 cents,
            // at 0.65 s.
            double vib_depth = 0.004 * std::fmin(1.0, std::fmax(0.0, t - 0.25) / 0.4);
            double f = hz * (1.0 + vib_depth * fast_sin(kTwoPi * 5.2 * t));
            // The frequency moves, so the phase is accumulated; sin(2 pi f t) with a moving f
            // would swing wider as t grows. The harmonics use whole multiples of the wrapped
            // phase, so the wrap leaves no jump.
            ph.advance(f);
            double x = ph.value;
            double tone = fast_sin(kTwoPi * x) + 0.22 * fast_sin(2.0 * kTwoPi * x) +
                          0.08 * fast_sin(3.0 * kTwoPi * x);
            double air = breath.band(rng.next()) * (0.35 + 0.5 * std::exp(-t / 0.08));
            return (tone * 0.8 + air * 0.5) * amp * 0.55;
        });
    });
}

Instrument saw_lead() {
    return fixed_length(0.3, [](const Note& n, Stereo& out) {
        double hz = midi_hz(n.pitch);
        double gate = gate_seconds(n);
        Svf filter;
        Phase a, b;
        b.value = 0.37;
        const Adsr env{0.004, 0.25, 0.75, 0.15};
        render_mono(n, out, [&](double t) {
            double amp = env.at(t, gate);
            double vib = 1.0 + 0.005 * std::fmin(1.0, std::fmax(0.0, t - 0.2) / 0.3) *
                                   fast_sin(kTwoPi * 5.8 * t);
            double da = a.advance(hz * vib * 1.003);
            double db = b.advance(hz * vib * 0.997);
            double s = saw_at(a.value, da) * 0.6 + pulse_at(b.value, db, 0.5) * 0.4;
            filter.set(900.0 + 3600.0 * std::exp(-t / 0.18), 1.1);
            return filter.low(s) * amp * 0.5;
        });
    });
}

// The pluck fades from its own start and does not look at the gate; the note's length only
// lengthens the buffer.
Instrument pluck() {
    return fixed_length(0.5, [](const Note& n, Stereo& out) {
        double hz = midi_hz(n.pitch);
        Svf filter;
        Phase ph;
        render_mono(n, out, [&](double t) {
            double amp = std::exp(-t / 0.16) * std::fmin(1.0, t / 0.001);
            double dt = ph.advance(hz);
            filter.set(hz * 1.5 + 5000.0 * std::exp(-t / 0.05), 1.2);
            return filter.low(saw_at(ph.value, dt)) * amp * 0.55;
        });
    });
}

Instrument kick(KickSound sound) {
    // The length comes from the decay alone, not the note's length: the default 0.32 s gives 1.6
    // s, where the body is down to exp(-5), under 1 percent.
    return {[sound](const Note&) { return seconds(sound.decay * 5.0); },
            [sound](const Note& n, Stereo& out) {
                double settle = midi_hz(n.pitch);
                Noise rng(n.seed);
                Svf click;
                click.set(3500.0, 0.8);
                Phase ph;
                render_mono(n, out, [&](double t) {
                    // The pitch dives fast: from 150 Hz towards a 50 Hz note it is at about 87 Hz
                    // after 28 ms.
                    double hz = settle + (sound.start_hz - settle) * std::exp(-t / 0.028);
                    ph.advance(hz);
                    double body = fast_sin(kTwoPi * ph.value) * std::exp(-t / sound.decay) *
                                  std::fmin(1.0, t / 0.0015);
                    double snap = click.band(rng.next()) * std::exp(-t / 0.004) * sound.click;
                    return std::tanh((body + snap) * 1.4) * 0.9;
                });
            }};
}

Instrument snare() {
    return fixed_length(0.45, [](const Note& n, Stereo& out) {
        Noise rng(n.seed);
        Svf band, high;
        band.set(2200.0, 0.7);
        high.set(6500.0, 0.7);
        Phase a, b;
        render_mono(n, out, [&](double t) {
            // The lower tone starts 40 percent sharp, at 266 Hz, and falls to 190 Hz; the note's
            // pitch is not used.
            a.advance(190.0 * (1.0 + 0.4 * std::exp(-t / 0.01)));
            b.advance(330.0);
            double tone = (fast_sin(kTwoPi * a.value) + 0.5 * fast_sin(kTwoPi * b.value)) *
                          std::exp(-t / 0.05);
            double x = rng.next();
            double noise = (band.band(x) * 1.2 + high.high(x) * 0.4) * std::exp(-t / 0.13);
            return (tone * 0.55 + noise * 0.8) * std::fmin(1.0, t / 0.001) * 0.75;
        });
    });
}

Instrument clap() {
    return fixed_length(0.5, [](const Note& n, Stereo& out) {
        Noise rng(n.seed);
        Svf band;
        band.set(1500.0, 1.1);
        render_mono(n, out, [&](double t) {
            // Three quick slaps, then the room's smear.
            double env = 0.0;
            for (double at : {0.0, 0.011, 0.023}) {
                if (t >= at) {
                    // Taking the larger value, not the sum, makes each slap start at exactly 1.0;
                    // the one before has fallen below 0.2 by then.
                    env = std::fmax(env, std::exp(-(t - at) / 0.006));
                }
            }
            if (t >= 0.023) {
                // Starts with the third slap but under it, and takes over about 3 ms later.
                env = std::fmax(env, 0.6 * std::exp(-(t - 0.023) / 0.11));
            }
            return band.band(rng.next()) * env * 1.3;
        });
    });
}

Instrument rim() {
    return fixed_length(0.15, [](const Note& n, Stereo& out) {
        Noise rng(n.seed);
        Svf band;
        band.set(2800.0, 3.0);
        render_mono(n, out, [&](double t) {
            double tone = fast_sin(kTwoPi * 820.0 * t) * std::exp(-t / 0.012);
            double tick = band.band(rng.next()) * std::exp(-t / 0.006);
            return (tone * 0.6 + tick * 1.2) * 0.6;
        });
    });
}

// decay must be above zero, since the envelope divides by it. The tail of six decays takes the
// level to exp(-6), about 0.25 percent.
Instrument hat(double decay) {
    return fixed_length(decay * 6.0, [decay](const Note& n, Stereo& out) {
        // Six square partials at inharmonic ratios, the usual metallic cluster.
        constexpr std::array<double, 6> ratios{1.0, 1.4471, 1.6170, 1.9265, 2.5028, 2.6637};
        std::array<Phase, 6> ph;
        Noise rng(n.seed);
        for (auto& p : ph) {
            p.value = rng.unit();
        }
        Svf high, band, top;
        high.set(7000.0, 0.7);
        band.set(10000.0, 0.9);
        top.set(13000.0, 0.707);
        render_mono(n, out, [&](double t) {
            double metal = 0.0;
            for (size_t k = 0; k < ratios.size(); k++) {
                ph[k].advance(320.0 * ratios[k]);
                // The fundamentals, 320 to about 852 Hz, lie far below the 7 kHz high-pass, so
                // mainly upper harmonics get through.
                metal += ph[k].value < 0.5 ? 1.0 : -1.0;
            }
            double x = metal * 0.12 + rng.next() * 0.5;
            double env = std::exp(-t / decay) * std::fmin(1.0, t / 0.0007);
            return top.low(band.band(high.high(x))) * env * 1.3;
        });
    });
}

Instrument shaker() {
    return fixed_length(0.12, [](const Note& n, Stereo& out) {
        Noise rng(n.seed);
        Svf band;
        band.set(6500.0, 1.2);
        render_mono(n, out, [&](double t) {
            // The fade runs during the 12 ms rise too, so the envelope peaks at about 0.71, not 1.
            double env = std::fmin(1.0, t / 0.012) * std::exp(-t / 0.035);
            return band.band(rng.next()) * env * 0.9;
        });
    });
}

Instrument crash() {
    return fixed_length(3.0, [](const Note& n, Stereo& out) {
        // The changed seed gives the right side its own noise, for width. The partials start at
        // phase zero and feed both sides, so only the noise varies with the seed.
        Noise left(n.seed), right(n.seed ^ 0x5bd1e995);
        Svf hl, hr;
        hl.set(4200.0, 0.6);
        hr.set(4600.0, 0.6);
        std::array<Phase, 6> ph;
        constexpr std::array<double, 6> partials{511.0, 713.0, 1017.0, 1347.0, 1709.0, 2291.0};
        for (size_t i = 0; i < out.frames(); i++) {
            double t = static_cast<double>(i) / kRate;
            double env = std::exp(-t / 0.65) * std::fmin(1.0, t / 0.001);
            double metal = 0.0;
            for (size_t k = 0; k < ph.size(); k++) {
                ph[k].advance(partials[k]);
                metal += ph[k].value < 0.5 ? 0.1 : -0.1;
            }
            double l = hl.high(left.next() + metal) * env * n.velocity * 0.6;
            double r = hr.high(right.next() + metal) * env * n.velocity * 0.6;
            out.left[i] += static_cast<float>(l);
            out.right[i] += static_cast<float>(r);
        }
    });
}

Instrument riser() {
    return fixed_length(0.05, [](const Note& n, Stereo& out) {
        Noise left(n.seed), right(n.seed ^ 0x27d4eb2f);
        Svf fl, fr;
        double gate = gate_seconds(n);
        for (size_t i = 0; i < out.frames(); i++) {
            double t = static_cast<double>(i) / kRate;
            double x = std::fmin(1.0, t / gate);
            if ((i & 15) == 0) {
                // Rises by equal ratios: 400 Hz at the start, about 1790 Hz halfway, 8000 Hz at
                // the gate. The first update falls on frame 0, so the filters are set before use.
                double cutoff = 400.0 * std::pow(20.0, x);
                fl.set(cutoff, 2.5);
                fr.set(cutoff * 1.1, 2.5);
            }
            // The squared rise holds the level at a quarter halfway through; after the gate a
            // short fade keeps the stop from clicking.
            double env = x * x * (t > gate ? std::exp(-(t - gate) / 0.01) : 1.0);
            out.left[i] += static_cast<float>(fl.band(left.next()) * env * n.velocity);
            out.right[i] += static_cast<float>(fr.band(right.next()) * env * n.velocity);
        }
    });
}

}  // namespace music
