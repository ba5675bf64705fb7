/*
 * Builds a minimal perfect hash by trial: n distinct paths end up filling exactly n slots.
 * find_perfect_hash refuses duplicates, then draws keys from a generator started at the seed and
 * hands each to try_key, which groups the paths into buckets and looks for one displacement pair
 * per bucket that sends its paths to free slots. The first key that places every bucket wins, so
 * the same paths in the same order with the same seed give the same table.
 */
#include "perfect_hash.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_set>

namespace assetgen {

namespace {

// Paths per displacement pair, on average.
constexpr std::size_t bucket_load = 5;
constexpr int max_attempts = 1000;

// Advances `state` and returns a scrambled form of it, so repeated calls on one state walk through
// a fixed sequence of keys.
std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Places the buckets largest first, each with the first displacement pair
// whose slots are all free; gives up when a bucket fits nowhere.
std::optional<PerfectHash> try_key(std::uint64_t key, std::span<const std::string> paths) {
    const auto n = static_cast<std::uint32_t>(paths.size());
    // Rounds up, so 11 paths give (11 + 4) / 5 = 3 buckets.
    const std::size_t bucket_count = (paths.size() + bucket_load - 1) / bucket_load;
    std::vector<vessa::PathHash> hashes;
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        hashes.push_back(vessa::hash_path(key, paths[i]));
        buckets[hashes.back().g % bucket_count].push_back(i);
    }
    std::vector<std::size_t> by_size(bucket_count);
    std::iota(by_size.begin(), by_size.end(), 0);
    // Large buckets are the hardest to fit, so they go while most slots are free. The stable sort
    // settles ties by bucket index, which keeps the result repeatable.
    std::stable_sort(by_size.begin(), by_size.end(), [&](std::size_t a, std::size_t b) {
        return buckets[a].size() > buckets[b].size();
    });

    // Every slot starts at paths.size(), which is no valid index and so marks the slot as free.
    PerfectHash result{key, std::vector<vessa::Displacement>(bucket_count, {0, 0}),
                       std::vector<std::size_t>(n, paths.size())};
    std::vector<std::uint32_t> trial_slots;
    for (std::size_t bucket : by_size) {
        const std::vector<std::size_t>& members = buckets[bucket];
        bool placed = members.empty();
        for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                trial_slots.clear();
                bool fits = true;
                for (std::size_t member : members) {
                    const vessa::PathHash& h = hashes[member];
                    // With n = 7, f1 = 3, f2 = 5 and the pair {1, 0} the slot is (0 + 3 + 5) % 7 =
                    // 1. A lookup has to repeat this formula.
                    const std::uint32_t slot = (d2 + h.f1 * d1 + h.f2) % n;
                    if (result.order[slot] != paths.size() ||
                        std::find(trial_slots.begin(), trial_slots.end(), slot) !=
                            trial_slots.end()) {
                        fits = false;
                        break;
                    }
                    trial_slots.push_back(slot);
                }
                if (!fits) {
                    continue;
                }
                // The trial wrote nothing to `order`, so a rejected pair needs no undoing.
                // trial_slots[k] belongs to members[k].
                for (std::size_t k = 0; k < members.size(); ++k) {
                    result.order[trial_slots[k]] = members[k];
                }
                result.displacements[bucket] = {d1, d2};
                placed = true;
            }
        }
        if (!placed) {
            return std::nullopt;
        }
    }
    return result;
}

}  // namespace

kezo::Result<PerfectHash> find_perfect_hash(std::span<const std::string> paths,
                                            std::uint64_t seed) {
    // Equal paths hash alike and would collide under every key and pair, so they are refused
    // before any search.
    std::unordered_set<std::string> seen;
    for (const std::string& path : paths) {
        if (!seen.insert(path).second) {
            return kezo::failure<PerfectHash>("the path " + path + " is listed twice");
        }
    }
    std::uint64_t state = seed;
    if (paths.empty()) {
        return PerfectHash{splitmix64(state), {}, {}};
    }
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        if (std::optional<PerfectHash> found = try_key(splitmix64(state), paths)) {
            return std::move(*found);
        }
    }
    return kezo::failure<PerfectHash>("no perfect hash found for " + std::to_string(paths.size()) +
                                      " paths");
}

}  // namespace assetgen
