/*
 * Turns a list of paths and contents into an in-memory asset table for tests. The generator picks
 * a key, displacements and a slot order for the paths; contents are compressed, stored in that
 * order, and the table is built over them. A file marked corrupt skips compression.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/encode.h>

#include "perfect_hash.h"
#include "vessa/asset_table.h"

namespace test {

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::vector<std::uint8_t> brotli(const std::vector<std::uint8_t>& plain, int quality = 5) {
    std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
    std::vector<std::uint8_t> out(size == 0 ? 64 : size);
    // On input size is the room available, on output the bytes written; the resize below cuts the
    // buffer to that length.
    size = out.size();
    BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                          plain.data(), &size, out.data());
    out.resize(size);
    return out;
}

struct FixtureFile {
    std::string path;
    std::vector<std::uint8_t> plain;
    // Stored as it is instead of compressed: a stream that does not decode.
    bool corrupt = false;
};

// An asset table over files of the test's own, laid out by the build's generator.
class FixtureTable {
  public:
    explicit FixtureTable(std::vector<FixtureFile> files) {
        std::vector<std::string> paths;
        for (const FixtureFile& file : files) {
            paths.push_back(file.path);
        }
        auto hash = assetgen::find_perfect_hash(paths);
        key_ = hash->key;
        displacements_ = hash->displacements;
        // order maps a slot to an input index: with order {2, 0, 1}, files[2] lands in slot 0.
        for (std::size_t index : hash->order) {
            paths_.push_back(files[index].path);
            blobs_.push_back(files[index].corrupt ? files[index].plain
                                                  : brotli(files[index].plain));
        }
        // Entries are made once both vectors are full, so no later push_back can move the strings
        // and bytes they are made from.
        for (std::size_t slot = 0; slot < paths_.size(); ++slot) {
            entries_.push_back({paths_[slot], blobs_[slot]});
        }
        table_ = vessa::AssetTable({displacements_, entries_, key_}, {}, {});
    }
    // Declaring this also suppresses the implicit moves, so the table stays beside its storage.
    FixtureTable(const FixtureTable&) = delete;

    const vessa::AssetTable& table() const { return table_; }

  private:
    std::uint64_t key_ = 0;
    std::vector<vessa::Displacement> displacements_;
    std::vector<std::string> paths_;
    std::vector<std::vector<std::uint8_t>> blobs_;
    std::vector<vessa::AssetTable::Paths::Entry> entries_;
    vessa::AssetTable table_;
};

}  // namespace test
