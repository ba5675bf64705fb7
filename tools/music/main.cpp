// Renders one of the game's music tracks to a WAV file.
//   kezo-music-synth calm OUT.wav
//   kezo-music-synth avalanche GRID.json OUT.wav
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "avalanche_grid.h"
#include "composition.h"
#include "render.h"
#include "wav_writer.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kezo-music-synth calm OUT.wav\n"
                 "       kezo-music-synth avalanche GRID.json OUT.wav\n");
    return 2;
}

int render(const music::Track& track, const std::string& out) {
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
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
    if (argc < 2) {
        return usage();
    }
    std::string track = argv[1];
    if (track == "calm" && argc == 3) {
        return render(music::calm_track(), argv[2]);
    }
    if (track == "avalanche" && argc == 4) {
        auto grid = music::read_avalanche_grid(argv[2]);
        if (!grid) {
            std::fprintf(stderr, "kezo-music-synth: %s\n", grid.error().c_str());
            return 1;
        }
        return render(music::avalanche_track(grid.value()), argv[3]);
    }
    return usage();
}
