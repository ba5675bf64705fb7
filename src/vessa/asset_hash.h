#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace vessa {

struct Hash128 {
    std::uint64_t h1 = 0;
    std::uint64_t h2 = 0;
};

// SipHash with `c` compression rounds per word and `d` finalisation rounds,
// in its 64-bit and its 128-bit output forms.
std::uint64_t siphash64(int c, int d, std::uint64_t k0, std::uint64_t k1,
                        std::span<const std::uint8_t> data);
Hash128 siphash128(int c, int d, std::uint64_t k0, std::uint64_t k1,
                   std::span<const std::uint8_t> data);

// SipHash-1-3 with 128-bit output: the path hash of the asset table.
inline Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1,
                             std::span<const std::uint8_t> data) {
    return siphash128(1, 3, k0, k1, data);
}

// The three numbers a path's slot is computed from.
struct PathHash {
    std::uint32_t g = 0;
    std::uint32_t f1 = 0;
    std::uint32_t f2 = 0;
};

// Hashes the path's UTF-8 bytes with key words 0 and `key`.
PathHash hash_path(std::uint64_t key, std::string_view path);

using Displacement = std::pair<std::uint32_t, std::uint32_t>;

// The slot of a hashed path; `displacements` and `entry_count` must not be empty.
std::uint32_t slot_of(const PathHash& hash, std::span<const Displacement> displacements,
                      std::uint32_t entry_count);

}  // namespace vessa
