// Runs skiing_bench.js in the game page inside the real web view and prints
// the figures (one JSON line per run).
// Usage: skiing_bench [runs]   (default 3; run under scripts/headless)

#include <cstdlib>

#include "../page_bench.h"

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    return bench::run_in_game_page("bench/skiing/skiing_bench.js", "skiBench(20)", runs);
}
