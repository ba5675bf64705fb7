// The rendered music tracks and their Vorbis copy, as the build staged them.
#include <sys/wait.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media_wav.h"

namespace media_test {
namespace {

constexpr int kRate = 48000;
constexpr int64_t kLeadIn = 6 * kRate;

struct TrackCase {
    const char* file;
    int64_t frames;
    int64_t bytes;
};

const TrackCase kTracks[] = {
    {"fresh_powder_loop_3min.wav", 8928000, 35712044},
    {"fresh_powder_avalanche.wav", 5530880, 22123564},
};

class MusicTrack : public testing::TestWithParam<TrackCase> {
  protected:
    void SetUp() override {
        bytes_ = read_bytes(content_path(GetParam().file));
        ASSERT_EQ(static_cast<int64_t>(bytes_.size()), GetParam().bytes);
        samples_ = samples_of(bytes_);
    }
    int64_t frames() const { return static_cast<int64_t>(samples_.size() / 2); }
    int sample(int64_t frame, int channel) const { return samples_[2 * frame + channel]; }

    std::vector<uint8_t> bytes_;
    std::vector<int16_t> samples_;
};

TEST_P(MusicTrack, HeaderHoldsOnlyFormatAndDataChunks) {
    const auto& b = bytes_;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "fmt ");
    EXPECT_EQ(u32(b, 16), 16u);
    EXPECT_EQ(u16(b, 20), 1);  // PCM
    EXPECT_EQ(u16(b, 22), 2);
    EXPECT_EQ(u32(b, 24), 48000u);
    EXPECT_EQ(u32(b, 28), 48000u * 4);
    EXPECT_EQ(u16(b, 32), 4);
    EXPECT_EQ(u16(b, 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32(b, 40), b.size() - 44);
    EXPECT_EQ(frames(), GetParam().frames);
}

TEST_P(MusicTrack, LeadInIsTheLoopsLastSixSeconds) {
    int64_t loop_end = frames();
    ASSERT_TRUE(std::equal(samples_.begin(), samples_.begin() + 2 * kLeadIn,
                           samples_.begin() + 2 * (loop_end - kLeadIn)));
}

// From the loop's last frame back to its first, the wave moves no more than
// it does from frame to frame around there, and no more than it ordinarily
// does anywhere in the track: no click at the seam.
TEST_P(MusicTrack, LoopSeamStepIsAnOrdinaryStep) {
    constexpr int64_t kNear = kRate / 50;  // 20 ms on either side
    for (int ch = 0; ch < 2; ch++) {
        std::vector<int> steps;
        steps.reserve(frames());
        for (int64_t f = 1; f < frames(); f++) {
            steps.push_back(std::abs(sample(f, ch) - sample(f - 1, ch)));
        }
        int near = 0;
        for (int64_t f = 1; f < kNear; f++) {
            near = std::max(near, std::abs(sample(kLeadIn + f, ch) - sample(kLeadIn + f - 1, ch)));
            near =
                std::max(near, std::abs(sample(frames() - f, ch) - sample(frames() - f - 1, ch)));
        }
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
        int ordinary = steps[steps.size() * 999 / 1000];
        int seam = std::abs(sample(kLeadIn, ch) - sample(frames() - 1, ch));
        EXPECT_LE(seam, near) << "channel " << ch;
        EXPECT_LE(seam, ordinary) << "channel " << ch;
    }
}

TEST_P(MusicTrack, LoudWithHeadroomNeverSilentNeverClipped) {
    int peak = 0;
    int64_t full_scale = 0;
    for (int16_t s : samples_) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
        full_scale += s == 32767 || s == -32768;
    }
    double peak_db = 20.0 * std::log10(peak / 32768.0);
    EXPECT_GT(peak_db, -2.0);
    EXPECT_LT(peak_db, -0.5);
    EXPECT_EQ(full_scale, 0);
    // Every 5 s of the loop carries music (no gap), and the two channels differ.
    int64_t window = 5 * kRate;
    double side = 0.0, mid = 0.0;
    for (int64_t at = kLeadIn; at + window <= frames(); at += window) {
        double power = 0.0;
        for (int64_t f = at; f < at + window; f++) {
            double l = sample(f, 0), r = sample(f, 1);
            power += (l * l + r * r) / 2.0;
            side += (l - r) * (l - r);
            mid += (l + r) * (l + r);
        }
        double rms_db = 10.0 * std::log10(power / window / (32768.0 * 32768.0));
        EXPECT_GT(rms_db, -36.0) << "quiet stretch at " << at / kRate << " s";
    }
    EXPECT_GT(10.0 * std::log10(side / mid), -24.0) << "the mix has no stereo width";
}

INSTANTIATE_TEST_SUITE_P(Staged, MusicTrack, testing::ValuesIn(kTracks), [](const auto& info) {
    std::string name = info.param.file;
    return name.find("avalanche") != std::string::npos ? "Avalanche" : "Calm";
});

// Power of the frequency `hz` in a block (Goertzel), for the bass analysis.
double power_at(const std::vector<double>& x, double rate, double hz) {
    double w = 2.0 * std::numbers::pi * hz / rate;
    double c = 2.0 * std::cos(w), s1 = 0.0, s2 = 0.0;
    for (double v : x) {
        double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// In every bar of the avalanche loop the strongest low frequency (30-120 Hz)
// is the root the grid gives that bar, the note the game's booms are pitched to.
TEST(AvalancheTrack, LowFrequencyPeakOfEveryBarIsTheGridRoot) {
    std::ifstream grid_file(std::string(KEZO_SOURCE_DIR) + "/game/data/avalanche_grid.json");
    auto grid = nlohmann::json::parse(grid_file);
    auto bytes = read_bytes(content_path("fresh_powder_avalanche.wav"));
    ASSERT_EQ(bytes.size(), 22123564u);
    auto samples = samples_of(bytes);
    int64_t bar = grid["bar_frames"].get<int64_t>();
    int64_t lead = grid["lead_in_frames"].get<int64_t>();
    int block = static_cast<int>(grid["AV_CHORD_OF_BAR"].size());
    constexpr int kDecimate = 32;  // to 1500 Hz, after a low-pass
    const double rate = 48000.0 / kDecimate;
    for (int k = 0; k < grid["bars"].get<int>(); k++) {
        int prog = grid["AV_BLK"][k / block].get<int>();
        std::string chord = grid["AV_PROGS"][prog][grid["AV_CHORD_OF_BAR"][k % block].get<int>()];
        double root = grid["AV_ROOT"][chord].get<double>();
        // Mono, two one-pole low-passes at 150 Hz, then every 32nd frame, Hann-windowed.
        std::vector<double> low;
        double a = 1.0 - std::exp(-2.0 * std::numbers::pi * 150.0 / 48000.0), z1 = 0, z2 = 0;
        for (int64_t f = lead + k * bar; f < lead + (k + 1) * bar; f++) {
            double m = samples[2 * f] + samples[2 * f + 1];
            z1 += a * (m - z1);
            z2 += a * (z1 - z2);
            if ((f - lead) % kDecimate == 0) {
                low.push_back(z2);
            }
        }
        for (size_t i = 0; i < low.size(); i++) {
            low[i] *= 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (low.size() - 1));
        }
        double best_hz = 0.0, best = -1.0;
        for (double hz = 30.0; hz <= 120.0; hz += 0.25) {
            double p = power_at(low, rate, hz);
            if (p > best) {
                best = p;
                best_hz = hz;
            }
        }
        double semitones = 12.0 * std::log2(best_hz / root);
        EXPECT_LT(std::fabs(semitones), 0.5)
            << "bar " << k << " (" << chord << "): peak " << best_hz << " Hz, root " << root;
    }
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "media-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

int run(const std::string& command) {
    return std::system((command + " 2>" + "/dev/null").c_str());
}

// A second render, from scratch and on fewer threads (also easier on the
// other tests running beside it), gives the very same bytes as the build's.
TEST(MusicSynth, RendersRepeatByteForByte) {
    TempDir dir;
    std::string synth = std::string(KEZO_MUSIC_SYNTH) + " --threads 4";
    std::string grid = std::string(KEZO_SOURCE_DIR) + "/game/data/avalanche_grid.json";
    ASSERT_EQ(run(synth + " calm " + (dir.path / "calm.wav").string()), 0);
    ASSERT_EQ(run(synth + " avalanche " + grid + " " + (dir.path / "av.wav").string()), 0);
    EXPECT_TRUE(read_bytes((dir.path / "calm.wav").string()) ==
                read_bytes(content_path("fresh_powder_loop_3min.wav")));
    EXPECT_TRUE(read_bytes((dir.path / "av.wav").string()) ==
                read_bytes(content_path("fresh_powder_avalanche.wav")));
}

// A broken grid stops the render with a message and leaves no file behind.
TEST(MusicSynth, RefusesABrokenGrid) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"not json", "{"},
        {"missing keys", R"({"sample_rate": 48000})"},
        {"unknown chord",
         R"({"sample_rate":48000,"beat_frames":20480,"beats_per_bar":4,"bar_frames":81920,
             "bars":8,"lead_in_frames":288000,"AV_BLK":[0],"AV_CHORD_OF_BAR":[0,1,2,3,0,1,2,3],
             "AV_PROGS":[["Bm","G","D","Q"]],"AV_ROOT":{"Bm":61.74,"G":49,"D":73.42},
             "chords":{"Bm":["B","D","F#"],"G":["G","B","D"],"D":["D","F#","A"]}})"},
    };
    for (const Case& c : cases) {
        auto grid = dir.path / "grid.json";
        std::ofstream(grid) << c.text;
        auto out = dir.path / "out.wav";
        std::string command = std::string(KEZO_MUSIC_SYNTH) + " avalanche " + grid.string() + " " +
                              out.string() + " 2>" + (dir.path / "err").string();
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1) << c.name;
        auto err = read_bytes((dir.path / "err").string());
        EXPECT_NE(std::string(err.begin(), err.end()).find(grid.string()), std::string::npos)
            << c.name;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
}

// The Vorbis copy: its identification header, then a real decode.
TEST(CalmVorbisCopy, DecodesToTheCalmTrack) {
    auto ogg = read_bytes(content_path("fresh_powder_loop_3min.ogg"));
    ASSERT_GT(ogg.size(), 100u);
    ASSERT_EQ(std::string(ogg.begin(), ogg.begin() + 4), "OggS");
    size_t header = 27 + ogg[26];  // first page: its segment table, then the packet
    ASSERT_EQ(ogg[header], 1);
    ASSERT_EQ(std::string(ogg.begin() + header + 1, ogg.begin() + header + 7), "vorbis");
    EXPECT_EQ(ogg[header + 11], 2);             // channels
    EXPECT_EQ(u32(ogg, header + 12), 48000u);   // sample rate
    EXPECT_EQ(u32(ogg, header + 20), 192000u);  // nominal bit rate

    // Every page carries the build's fixed stream serial number, so a second
    // encode of the same track gives the same bytes.
    constexpr uint32_t kSerial = 1718185583;
    size_t pages = 0;
    for (size_t at = 0; at + 27 <= ogg.size(); pages++) {
        ASSERT_EQ(std::string(ogg.begin() + at, ogg.begin() + at + 4), "OggS") << "page " << pages;
        EXPECT_EQ(u32(ogg, at + 14), kSerial) << "page " << pages;
        size_t body = 0;
        for (size_t i = 0; i < ogg[at + 26]; i++) {
            body += ogg[at + 27 + i];
        }
        at += 27 + ogg[at + 26] + body;
    }
    EXPECT_GT(pages, 100u);

    TempDir dir;
    auto again = dir.path / "again.ogg";
    ASSERT_EQ(run(std::string(KEZO_OGGENC) + " --quiet --bitrate 192 --serial " +
                  std::to_string(kSerial) + " --output " + again.string() + " " +
                  content_path("fresh_powder_loop_3min.wav")),
              0);
    EXPECT_TRUE(read_bytes(again.string()) == ogg);

    auto raw = dir.path / "calm.raw";
    ASSERT_EQ(run(std::string(KEZO_OGGDEC) + " --quiet --raw --output " + raw.string() + " " +
                  content_path("fresh_powder_loop_3min.ogg")),
              0);
    auto decoded = read_bytes(raw.string());
    EXPECT_EQ(decoded.size(), 8928000u * 4);
    // Close to the source: the difference is far below the music.
    auto wav = samples_of(read_bytes(content_path("fresh_powder_loop_3min.wav")));
    std::vector<int16_t> pcm(decoded.size() / 2);
    std::memcpy(pcm.data(), decoded.data(), pcm.size() * 2);
    ASSERT_EQ(pcm.size(), wav.size());
    double signal = 0.0, error = 0.0;
    for (size_t i = 0; i < pcm.size(); i++) {
        double d = static_cast<double>(pcm[i]) - wav[i];
        signal += static_cast<double>(wav[i]) * wav[i];
        error += d * d;
    }
    EXPECT_GT(10.0 * std::log10(signal / error), 15.0);
}

}  // namespace
}  // namespace media_test
