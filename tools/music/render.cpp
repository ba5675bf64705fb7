#include "render.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>

namespace music {
namespace {

constexpr double kPeakTarget = 0.8913;          // -1 dBFS
constexpr size_t kBatch = 512;                  // notes rendered together, then mixed in order
constexpr int64_t kBatchFrames = 48000 * 1200;  // about 460 MB of voices at most

// Calls body(i) for i in 0..count on `threads` threads. Results must go to
// slots of their own; the caller combines them in a fixed order.
template <typename Body>
void parallel_for(size_t count, unsigned threads, Body&& body) {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < count; i = next++) {
            body(i);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; t++) {
        pool.emplace_back(worker);
    }
    worker();
    for (auto& t : pool) {
        t.join();
    }
}

// Runs a stateful effect over the loop twice and keeps the second pass, so the
// effect's state at the loop's end carries into the loop's start.
template <typename Step>
void circular(int64_t frames, Step&& step) {
    for (int pass = 0; pass < 2; pass++) {
        for (int64_t i = 0; i < frames; i++) {
            step(i, pass == 1);
        }
    }
}

// Dip on every beat, as if the layer were keyed by the kick.
double pump_gain(int64_t frame, int64_t beat, double depth) {
    if (depth <= 0.0 || beat <= 0) {
        return 1.0;
    }
    double x = static_cast<double>(frame % beat) / static_cast<double>(beat);
    double recover = std::fmin(1.0, x / 0.55);
    return 1.0 - depth * (1.0 - recover) * (1.0 - recover);
}

// Splits 0..frames into one range per task and calls body(begin, end) for
// each in parallel; every frame is handled by exactly one task.
template <typename Body>
void parallel_frames(int64_t frames, unsigned threads, Body&& body) {
    constexpr int64_t kChunks = 64;
    int64_t chunk = (frames + kChunks - 1) / kChunks;
    parallel_for(kChunks, threads, [&](size_t c) {
        int64_t begin = static_cast<int64_t>(c) * chunk;
        int64_t end = std::min(frames, begin + chunk);
        if (begin < end) {
            body(begin, end);
        }
    });
}

void render_layer(const Layer& layer, int64_t loop, unsigned threads, Stereo& out) {
    std::fill(out.left.begin(), out.left.end(), 0.0f);
    std::fill(out.right.begin(), out.right.end(), 0.0f);
    size_t first = 0;
    while (first < layer.notes.size()) {
        // A batch: as many notes as fit in a bounded amount of memory.
        size_t count = 0;
        int64_t batch_frames = 0;
        while (first + count < layer.notes.size() && count < kBatch &&
               batch_frames < kBatchFrames) {
            batch_frames += layer.instrument.frames_for(layer.notes[first + count]);
            count++;
        }
        std::vector<Stereo> voices(count);
        parallel_for(count, threads, [&](size_t k) {
            const Note& note = layer.notes[first + k];
            voices[k] = Stereo(static_cast<size_t>(layer.instrument.frames_for(note)));
            layer.instrument.render(note, voices[k]);
        });
        // Each frame sums its notes in note order, whichever task does it.
        parallel_frames(loop, threads, [&](int64_t begin, int64_t end) {
            for (size_t k = 0; k < count; k++) {
                const Note& note = layer.notes[first + k];
                int64_t at = ((note.start % loop) + loop) % loop;
                int64_t length = static_cast<int64_t>(voices[k].frames());
                // The voice covers [at, at + length) on the circle: at most two spans.
                for (int64_t lap = 0; lap * loop < at + length; lap++) {
                    int64_t from = std::max(begin + lap * loop, at);
                    int64_t to = std::min(end + lap * loop, at + length);
                    for (int64_t f = from; f < to; f++) {
                        out.left[f - lap * loop] += voices[k].left[f - at];
                        out.right[f - lap * loop] += voices[k].right[f - at];
                    }
                }
            }
        });
        first += count;
    }
}

// RMS while the layer sounds: 20 ms windows within 40 dB of the loudest one.
double active_rms(const Stereo& s) {
    constexpr size_t kWindow = kRate / 50;
    std::vector<double> power;
    for (size_t at = 0; at + kWindow <= s.frames(); at += kWindow) {
        double sum = 0.0;
        for (size_t i = at; i < at + kWindow; i++) {
            sum += static_cast<double>(s.left[i]) * s.left[i] +
                   static_cast<double>(s.right[i]) * s.right[i];
        }
        power.push_back(sum / (2.0 * kWindow));
    }
    double loudest = 0.0;
    for (double p : power) {
        loudest = std::max(loudest, p);
    }
    double sum = 0.0;
    size_t count = 0;
    for (double p : power) {
        if (p > loudest * 1e-4) {
            sum += p;
            count++;
        }
    }
    return count ? std::sqrt(sum / count) : 0.0;
}

// Ping-pong echo with a darkening feedback path.
Stereo echo(const Stereo& send, int64_t delay, double feedback) {
    int64_t n = static_cast<int64_t>(send.frames());
    Stereo out(send.frames());
    if (delay <= 0) {
        return out;
    }
    std::vector<double> dl(delay, 0.0), dr(delay, 0.0);
    OnePole tone_l, tone_r;
    tone_l.set(3500.0);
    tone_r.set(3500.0);
    int64_t pos = 0;
    circular(n, [&](int64_t i, bool keep) {
        double yl = dl[pos], yr = dr[pos];
        double in = 0.5 * (send.left[i] + send.right[i]);
        dl[pos] = in + tone_l.step(yr) * feedback;
        dr[pos] = tone_r.step(yl) * feedback;
        if (++pos == delay) {
            pos = 0;
        }
        if (keep) {
            out.left[i] = static_cast<float>(yl);
            out.right[i] = static_cast<float>(yr);
        }
    });
    return out;
}

// Eight delay lines with an orthogonal mix between them (a feedback delay
// network): a smooth, dense room with a set decay time.
Stereo room(const Stereo& send, double decay_seconds, double damping_hz) {
    constexpr int kLines = 8;
    constexpr std::array<int, kLines> lengths{1433, 1601, 1867, 2053, 2311, 2621, 2909, 3217};
    constexpr int kPreDelay = 960;  // 20 ms
    int64_t n = static_cast<int64_t>(send.frames());
    Stereo out(send.frames());
    std::array<std::vector<double>, kLines> line;
    std::array<double, kLines> gain;
    std::array<OnePole, kLines> damp;
    std::array<int, kLines> pos{};
    for (int k = 0; k < kLines; k++) {
        line[k].assign(lengths[k], 0.0);
        gain[k] = std::pow(10.0, -3.0 * lengths[k] / (decay_seconds * kRate));
        damp[k].set(damping_hz);
    }
    std::vector<double> pre_l(kPreDelay, 0.0), pre_r(kPreDelay, 0.0);
    int pre_pos = 0;
    circular(n, [&](int64_t i, bool keep) {
        double in_l = pre_l[pre_pos], in_r = pre_r[pre_pos];
        pre_l[pre_pos] = send.left[i];
        pre_r[pre_pos] = send.right[i];
        if (++pre_pos == kPreDelay) {
            pre_pos = 0;
        }
        std::array<double, kLines> y;
        for (int k = 0; k < kLines; k++) {
            y[k] = damp[k].step(line[k][pos[k]] * gain[k]);
        }
        // Fast Walsh-Hadamard transform: orthogonal, so energy is kept.
        std::array<double, kLines> m = y;
        for (int h = 1; h < kLines; h *= 2) {
            for (int a = 0; a < kLines; a += 2 * h) {
                for (int b = a; b < a + h; b++) {
                    double u = m[b], v = m[b + h];
                    m[b] = u + v;
                    m[b + h] = u - v;
                }
            }
        }
        constexpr double kNorm = 0.35355339059327373;  // 1 / sqrt(8)
        for (int k = 0; k < kLines; k++) {
            double in = (k % 2 == 0 ? in_l : in_r) * (k < 4 ? 1.0 : -1.0);
            line[k][pos[k]] = m[k] * kNorm + in * 0.5;
            if (++pos[k] == lengths[k]) {
                pos[k] = 0;
            }
        }
        if (keep) {
            out.left[i] = static_cast<float>((y[0] - y[2] + y[4] - y[6] + y[1] * 0.5) * 0.45);
            out.right[i] = static_cast<float>((y[1] - y[3] + y[5] - y[7] + y[2] * 0.5) * 0.45);
        }
    });
    return out;
}

// Removes rumble below the music (and any offset) before the dynamics.
void high_pass(Stereo& mix, double hz) {
    Svf l, r;
    l.set(hz, 0.707);
    r.set(hz, 0.707);
    int64_t n = static_cast<int64_t>(mix.frames());
    circular(n, [&](int64_t i, bool keep) {
        double a = l.high(mix.left[i]);
        double b = r.high(mix.right[i]);
        if (keep) {
            mix.left[i] = static_cast<float>(a);
            mix.right[i] = static_cast<float>(b);
        }
    });
}

// Gentle stereo-linked glue compression; the threshold is relative to the
// mix's own peak so levels upstream need no care.
void compress(Stereo& mix, double threshold_db, double ratio) {
    int64_t n = static_cast<int64_t>(mix.frames());
    double peak = 1e-9;
    for (int64_t i = 0; i < n; i++) {
        peak = std::max({peak, std::fabs(static_cast<double>(mix.left[i])),
                         std::fabs(static_cast<double>(mix.right[i]))});
    }
    double threshold = peak * db_gain(threshold_db);
    double attack = 1.0 - std::exp(-1.0 / (0.006 * kRate));
    double release = 1.0 - std::exp(-1.0 / (0.160 * kRate));
    double env = 0.0;
    std::vector<float> gain(n, 1.0f);
    circular(n, [&](int64_t i, bool keep) {
        double level = std::max(std::fabs(static_cast<double>(mix.left[i])),
                                std::fabs(static_cast<double>(mix.right[i])));
        env += (level > env ? attack : release) * (level - env);
        if (!keep) {
            return;
        }
        if (env > threshold) {
            double over_db = 20.0 * std::log10(env / threshold);
            gain[i] = static_cast<float>(db_gain(-over_db * (1.0 - 1.0 / ratio)));
        }
    });
    for (int64_t i = 0; i < n; i++) {
        mix.left[i] *= gain[i];
        mix.right[i] *= gain[i];
    }
}

// Look-ahead peak limiter: the gain starts falling 2 ms before a peak that
// would pass the ceiling and recovers over about 80 ms, so drum hits are
// tamed without clicks and the mix can be louder at the same peak.
void limit(Stereo& mix, double limit_db, unsigned threads) {
    if (limit_db <= 0.0) {
        return;
    }
    int64_t n = static_cast<int64_t>(mix.frames());
    double peak = 1e-9;
    for (int64_t i = 0; i < n; i++) {
        peak = std::max({peak, std::fabs(static_cast<double>(mix.left[i])),
                         std::fabs(static_cast<double>(mix.right[i]))});
    }
    double ceiling = peak * db_gain(-limit_db);
    std::vector<float> need(n);
    parallel_frames(n, threads, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; i++) {
            double level = std::max(std::fabs(static_cast<double>(mix.left[i])),
                                    std::fabs(static_cast<double>(mix.right[i])));
            need[i] = static_cast<float>(level > ceiling ? ceiling / level : 1.0);
        }
    });
    constexpr int64_t kAhead = 96;  // 2 ms
    std::vector<float> ahead(n);
    parallel_frames(n, threads, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; i++) {
            float g = 1.0f;
            for (int64_t k = 0; k < kAhead; k++) {
                g = std::min(g, need[(i + k) % n]);
            }
            ahead[i] = g;
        }
    });
    double attack = 1.0 - std::exp(-1.0 / (0.0007 * kRate));
    double release = 1.0 - std::exp(-1.0 / (0.080 * kRate));
    double gain = 1.0;
    circular(n, [&](int64_t i, bool keep) {
        double target = ahead[i];
        gain += (target < gain ? attack : release) * (target - gain);
        if (keep) {
            need[i] = static_cast<float>(gain);
        }
    });
    parallel_frames(n, threads, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; i++) {
            mix.left[i] *= need[i];
            mix.right[i] *= need[i];
        }
    });
}

}  // namespace

RenderedTrack render_track(const Track& track, unsigned threads) {
    int64_t loop = track.loop_frames;
    size_t frames = static_cast<size_t>(loop);
    Stereo dry(frames), reverb_send(frames), delay_send(frames), layer_out(frames);
    for (const Layer& layer : track.layers) {
        render_layer(layer, loop, threads, layer_out);
        double gain = layer.gain;
        if (layer.level_db) {
            double rms = active_rms(layer_out);
            gain *= rms > 0.0 ? db_gain(*layer.level_db) / rms : 0.0;
        }
        parallel_frames(loop, threads, [&](int64_t begin, int64_t end) {
            for (int64_t i = begin; i < end; i++) {
                double g = gain * pump_gain(i, track.beat_frames, layer.pump_depth);
                double l = layer_out.left[i] * g, r = layer_out.right[i] * g;
                dry.left[i] += static_cast<float>(l);
                dry.right[i] += static_cast<float>(r);
                reverb_send.left[i] += static_cast<float>(l * layer.reverb_send);
                reverb_send.right[i] += static_cast<float>(r * layer.reverb_send);
                delay_send.left[i] += static_cast<float>(l * layer.delay_send);
                delay_send.right[i] += static_cast<float>(r * layer.delay_send);
            }
        });
    }
    layer_out = Stereo();
    Stereo echoes = echo(delay_send, track.delay_frames, track.delay_feedback);
    delay_send = Stereo();
    for (size_t i = 0; i < frames; i++) {
        reverb_send.left[i] += echoes.left[i] * 0.5f;
        reverb_send.right[i] += echoes.right[i] * 0.5f;
    }
    Stereo wet = room(reverb_send, track.reverb_seconds, track.reverb_damping_hz);
    reverb_send = Stereo();
    for (size_t i = 0; i < frames; i++) {
        dry.left[i] += echoes.left[i] + wet.left[i];
        dry.right[i] += echoes.right[i] + wet.right[i];
    }
    high_pass(dry, 28.0);
    compress(dry, track.compress_threshold_db, track.compress_ratio);
    limit(dry, track.limit_db, threads);

    double peak = 1e-9;
    for (size_t i = 0; i < frames; i++) {
        peak = std::max({peak, std::fabs(static_cast<double>(dry.left[i])),
                         std::fabs(static_cast<double>(dry.right[i]))});
    }
    double scale = kPeakTarget / peak;
    auto quantize = [scale](float v) {
        double s = std::nearbyint(static_cast<double>(v) * scale * 32767.0);
        return static_cast<int16_t>(std::clamp(s, -32767.0, 32767.0));
    };
    RenderedTrack result;
    int64_t lead = track.lead_in_frames;
    result.samples.resize(static_cast<size_t>(lead + loop) * 2);
    for (int64_t f = 0; f < lead + loop; f++) {
        int64_t src = f < lead ? loop - lead + f : f - lead;
        result.samples[2 * f] = quantize(dry.left[src]);
        result.samples[2 * f + 1] = quantize(dry.right[src]);
    }
    return result;
}

}  // namespace music
