#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vessa {

// One content-security-policy source that applies to the scripts of a page.
struct CspSource {
    enum class Kind { Script };
    Kind kind = Kind::Script;
    std::string_view source;
};

// One stored asset: its path ("/index.html") and its Brotli-compressed bytes.
struct AssetEntry {
    std::string_view path;
    std::span<const std::uint8_t> compressed;
};

// The built-in web assets as the window shell sees them. Implementations are
// read-only and safe to use from several threads at once.
class AssetProvider {
  public:
    virtual ~AssetProvider() = default;

    // The plain bytes stored under `path` (case-sensitive, byte for byte);
    // empty when the path is absent or its stored bytes do not decompress.
    virtual std::optional<std::vector<std::uint8_t>> get(std::string_view path) const = 0;

    // Every stored (path, compressed bytes) pair, in slot order.
    virtual std::vector<AssetEntry> iterate() const = 0;

    // The script sources for `page_path`: those of every page, then the page's own.
    virtual std::vector<CspSource> script_sources(std::string_view page_path) const = 0;
};

}  // namespace vessa
