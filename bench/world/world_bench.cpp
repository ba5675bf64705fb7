// Runs world_bench.js in the game page inside the real web view and prints
// the figures (one JSON line per run). The page comes from the build's
// content folder through a scheme of this program's own.
// Usage: world_bench [runs]   (default 3; run under scripts/headless)

#include <cstdlib>

#include "../page_bench.h"

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    return bench::run_in_game_page("bench/world/world_bench.js", "worldBench()", runs);
}
