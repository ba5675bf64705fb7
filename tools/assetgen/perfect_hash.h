#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "util/result.h"
#include "vessa/asset_hash.h"

namespace assetgen {

// A perfect hash for a set of paths: `order[slot]` is the index of the path
// that lands in that slot.
struct PerfectHash {
    std::uint64_t key = 0;
    std::vector<vessa::Displacement> displacements;
    std::vector<std::size_t> order;
};

// The seed the build uses, so the same paths always give the same table.
inline constexpr std::uint64_t build_seed = 0x6b657a6f2d6f6d62ULL;

// Searches keys drawn from `seed` until one gives every path its own slot.
kezo::Result<PerfectHash> find_perfect_hash(std::span<const std::string> paths,
                                            std::uint64_t seed = build_seed);

}  // namespace assetgen
