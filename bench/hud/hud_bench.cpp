// Runs hud_bench.js in the game page inside the real web view at 1200x780
// and prints the figures (one JSON line per run).
// Usage: hud_bench [runs]   (default 3; run under scripts/headless)

#include <cstdlib>

#include "../page_bench.h"

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    return bench::run_in_game_page("bench/hud/hud_bench.js", "hudBench()", runs);
}
