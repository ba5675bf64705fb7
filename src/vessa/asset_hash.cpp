/*
 * Turns an asset path into a table slot: a keyed SipHash gives 128 bits, and three 32-bit pieces
 * of them select a displacement pair and then the slot. Both output widths share one absorbing
 * pass and differ in the constants mixed in and in the number of folds. The key, round counts and
 * cutting of the hash must agree with the stored table, or lookups land on the wrong entry.
 */
#include "vessa/asset_hash.h"

#include <bit>

namespace vessa {

namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void rounds(int count) {
        for (int i = 0; i < count; ++i) {
            round();
        }
    }

    std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// `count` is at most 8; bytes 01 02 give 0x0201, and a count of 0 gives 0.
std::uint64_t read_le64(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) {
        word |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return word;
}

// Initialises and absorbs the whole message, the length byte included.
SipState compress(int c, bool wide, std::uint64_t k0, std::uint64_t k1,
                  std::span<const std::uint8_t> data) {
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    if (wide) {
        s.v1 ^= 0xee;
    }
    auto absorb = [&](std::uint64_t word) {
        s.v3 ^= word;
        s.rounds(c);
        s.v0 ^= word;
    };
    const std::size_t whole = data.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        absorb(read_le64(data.data() + i, 8));
    }
    // The tail holds at most 7 bytes, so the top byte is free for the length modulo 256. A 10-byte
    // message absorbs 8 bytes above, then its last 2 with 10 on top.
    absorb((std::uint64_t{data.size()} << 56) |
           read_le64(data.data() + whole, data.size() - whole));
    return s;
}

}  // namespace

std::uint64_t siphash64(int c, int d, std::uint64_t k0, std::uint64_t k1,
                        std::span<const std::uint8_t> data) {
    SipState s = compress(c, false, k0, k1, data);
    s.v2 ^= 0xff;
    s.rounds(d);
    return s.fold();
}

Hash128 siphash128(int c, int d, std::uint64_t k0, std::uint64_t k1,
                   std::span<const std::uint8_t> data) {
    SipState s = compress(c, true, k0, k1, data);
    Hash128 out;
    s.v2 ^= 0xee;
    s.rounds(d);
    out.h1 = s.fold();
    // The second half continues from the state that gave the first, so this order is fixed.
    s.v1 ^= 0xdd;
    s.rounds(d);
    out.h2 = s.fold();
    return out;
}

PathHash hash_path(std::uint64_t key, std::string_view path) {
    Hash128 h =
        siphash13_128(0, key, {reinterpret_cast<const std::uint8_t*>(path.data()), path.size()});
    return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
            static_cast<std::uint32_t>(h.h2)};
}

std::uint32_t slot_of(const PathHash& hash, std::span<const Displacement> displacements,
                      std::uint32_t entry_count) {
    const Displacement& d = displacements[hash.g % displacements.size()];
    // Sums wrap at 32 bits before the modulo. With d = (2, 5), f1 = 3, f2 = 4 and 7 entries: 5 + 6
    // + 4 = 15, slot 1.
    return (d.second + hash.f1 * d.first + hash.f2) % entry_count;
}

}  // namespace vessa
