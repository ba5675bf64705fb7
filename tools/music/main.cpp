// Renders one of the game's music tracks to a WAV file.
//   kezo-music-synth [--threads N] calm OUT.wav
//   kezo-music-synth [--threads N] avalanche GRID.json OUT.wav
// The output does not depend on the number of threads.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "avalanche_grid.h"
#include "composition.h"
#include "render.h"
#include "wav_writer.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kezo-music-synth [--threads N] calm OUT.wav\n"
                 "       kezo-music-synth [--threads N] avalanche GRID.json OUT.wav\n");
    // Exit status 2 marks a wrong command line, 1 a failed read or write.
    return 2;
}

int render(const music::Track& track, const std::string& out, unsigned threads) {
    music::RenderedTrack rendered = music::render_track(track, threads);
    auto status = music::write_file(out, music::wav_bytes(rendered.samples, 2, music::kRate));
    if (!status) {
        std::fprintf(stderr, "kezo-music-synth: %s\n", status.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
    // thread and caps the default at 8.
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    if (args.size() >= 2 && args[0] == "--threads") {
        char* end = nullptr;
        unsigned long n = std::strtoul(args[1].c_str(), &end, 10);
        // Trailing characters, as in "8x", leave end short of the terminator. An empty argument
        // parses as 0 and "-1" wraps to a huge value, so the range test rejects both.
        if (*end != '\0' || n < 1 || n > 64) {
            return usage();
        }
        threads = static_cast<unsigned>(n);
        // Dropping the option moves the track name to args[0], so the tests below work with or
        // without it. The option is recognised only in first place.
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() == 2 && args[0] == "calm") {
        return render(music::calm_track(), args[1], threads);
    }
    if (args.size() == 3 && args[0] == "avalanche") {
        auto grid = music::read_avalanche_grid(args[1]);
        if (!grid) {
            std::fprintf(stderr, "kezo-music-synth: %s\n", grid.error().c_str());
            return 1;
        }
        return render(music::avalanche_track(grid.value()), args[2], threads);
    }
    return usage();
}
