#pragma once
// Building blocks of the synthesizer: oscillators, filters, envelopes, noise.
// Everything is a pure function of its inputs and seeds, so renders repeat
// byte for byte.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace music {

inline constexpr int kRate = 48000;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline double midi_hz(double midi) {
    return 440.0 * std::exp2((midi - 69.0) / 12.0);
}

inline double hz_midi(double hz) {
    return 69.0 + 12.0 * std::log2(hz / 440.0);
}

inline double db_gain(double db) {
    return std::pow(10.0, db / 20.0);
}

// Sine of x (radians), to about 1e-9: a polynomial after folding x into
// -pi/2..pi/2. Voices call it millions of times per note.
inline double fast_sin(double x) {
    constexpr double kInvTwoPi = 1.0 / (2.0 * std::numbers::pi);
    x -= 2.0 * std::numbers::pi * std::nearbyint(x * kInvTwoPi);  // -pi..pi
    if (x > std::numbers::pi / 2) {
        x = std::numbers::pi - x;
    } else if (x < -std::numbers::pi / 2) {
        x = -std::numbers::pi - x;
    }
    double x2 = x * x;
    // Taylor terms to x^13: error below 1e-9 on -pi/2..pi/2.
    return x * (1.0 + x2 * (-1.0 / 6 +
                            x2 * (1.0 / 120 +
                                  x2 * (-1.0 / 5040 +
                                        x2 * (1.0 / 362880 + x2 * (-1.0 / 39916800 +
                                                                   x2 * (1.0 / 6227020800.0)))))));
}

// Small, fast, seedable generator (xorshift64*), uniform in -1..1.
class Noise {
  public:
    explicit Noise(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {
        if (state_ == 0) {
            state_ = 1;
        }
    }
    double next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        uint64_t v = state_ * 0x2545F4914F6CDD1Dull;
        return static_cast<double>(v >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }
    double unit() { return 0.5 * (next() + 1.0); }

  private:
    uint64_t state_;
};

// Mixes a few integers into one seed.
inline uint64_t seed_of(uint64_t a, uint64_t b = 0, uint64_t c = 0) {
    uint64_t h = 1469598103934665603ull;
    for (uint64_t v : {a, b, c}) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 1099511628211ull;
    }
    return h;
}

// Band-limited step correction for saw and pulse waves.
inline double poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Phase accumulator in 0..1.
struct Phase {
    double value = 0.0;
    double advance(double hz) {
        double dt = hz / kRate;
        value += dt;
        value -= std::floor(value);
        return dt;
    }
};

inline double saw_at(double phase, double dt) {
    return 2.0 * phase - 1.0 - poly_blep(phase, dt);
}

inline double pulse_at(double phase, double dt, double duty) {
    double shifted = phase + (1.0 - duty);
    shifted -= std::floor(shifted);
    double v = phase < duty ? 1.0 : -1.0;
    return v + poly_blep(phase, dt) - poly_blep(shifted, dt);
}

// State-variable filter (trapezoidal form): stable under fast cutoff changes.
class Svf {
  public:
    void set(double cutoff_hz, double q) {
        double fc = std::fmin(cutoff_hz, kRate * 0.45);
        g_ = std::tan(std::numbers::pi * fc / kRate);
        k_ = 1.0 / q;
        a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
    }
    struct Out {
        double low, band, high;
    };
    Out step(double x) {
        double v3 = x - ic2_;
        double v1 = a1_ * ic1_ + g_ * a1_ * v3;
        double v2 = ic2_ + g_ * v1;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, v1, x - k_ * v1 - v2};
    }
    double low(double x) { return step(x).low; }
    double band(double x) { return step(x).band; }
    double high(double x) { return step(x).high; }

  private:
    double g_ = 0.0, k_ = 1.0, a1_ = 1.0;
    double ic1_ = 0.0, ic2_ = 0.0;
};

// One-pole smoother / low-pass.
class OnePole {
  public:
    void set(double cutoff_hz) { a_ = 1.0 - std::exp(-kTwoPi * cutoff_hz / kRate); }
    double step(double x) { return z_ += a_ * (x - z_); }

  private:
    double a_ = 1.0, z_ = 0.0;
};

// Attack, decay to sustain, release after the gate closes; all in seconds.
struct Adsr {
    double attack = 0.005, decay = 0.2, sustain = 0.7, release = 0.2;

    double at(double t, double gate) const {
        if (t < 0.0) {
            return 0.0;
        }
        double level = held(std::fmin(t, gate));
        if (t <= gate) {
            return level;
        }
        return level * std::exp(-(t - gate) / (release / 4.6));
    }

    // Seconds after the gate until the voice is below -80 dB.
    double tail() const { return release * 1.75; }

  private:
    double held(double t) const {
        if (t < attack) {
            double x = t / attack;
            return x * x * (3.0 - 2.0 * x);
        }
        double d = t - attack;
        return sustain + (1.0 - sustain) * std::exp(-d / (decay / 4.6));
    }
};

// Constant-power pan, -1 left .. 1 right.
struct PanGains {
    double left, right;
};
inline PanGains pan_gains(double pan) {
    double angle = (pan + 1.0) * std::numbers::pi / 4.0;
    return {std::cos(angle) * std::numbers::sqrt2, std::sin(angle) * std::numbers::sqrt2};
}

// A stereo signal in two planes.
struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    size_t frames() const { return left.size(); }
};

}  // namespace music
