#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vessa/asset_hash.h"
#include "vessa/assets.h"

namespace vessa {

// A perfect-hash map from path to value. The position of an entry is its slot.
template <typename Value>
struct PathMap {
    struct Entry {
        std::string_view path;
        Value value;
    };
    std::span<const Displacement> displacements;
    std::span<const Entry> entries;
    std::uint64_t key = 0;

    // One hash, at most one comparison.
    const Entry* lookup(std::string_view path) const {
        if (displacements.empty() || entries.empty()) {
            return nullptr;
        }
        PathHash hash = hash_path(key, path);
        const Entry& entry =
            entries[slot_of(hash, displacements, static_cast<std::uint32_t>(entries.size()))];
        return entry.path == path ? &entry : nullptr;
    }
};

// The table of built-in assets: read-only data compiled into the program.
// Copying it copies only views of that data.
class AssetTable final : public AssetProvider {
  public:
    using Paths = PathMap<std::span<const std::uint8_t>>;
    using PageSources = PathMap<std::span<const CspSource>>;

    AssetTable() = default;
    AssetTable(Paths path_map, std::span<const CspSource> script_csp_hashes,
               PageSources page_csp_hashes)
        : path_map_(path_map),
          script_csp_hashes_(script_csp_hashes),
          page_csp_hashes_(page_csp_hashes) {}

    std::optional<std::vector<std::uint8_t>> get(std::string_view path) const override;
    std::vector<AssetEntry> iterate() const override;
    std::vector<CspSource> script_sources(std::string_view page_path) const override;

    const Paths& path_map() const { return path_map_; }

  private:
    Paths path_map_;
    std::span<const CspSource> script_csp_hashes_;
    PageSources page_csp_hashes_;
};

// Decompresses one whole Brotli stream; empty when the bytes are not exactly one
// valid stream. The buffer starts with the compressed length as its capacity.
std::optional<std::vector<std::uint8_t>> brotli_decompress(
    std::span<const std::uint8_t> compressed);

}  // namespace vessa
