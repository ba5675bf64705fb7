#include "vessa/asset_table.h"

#include <memory>

#include <brotli/decode.h>

namespace vessa {

std::optional<std::vector<std::uint8_t>> brotli_decompress(
    std::span<const std::uint8_t> compressed) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(compressed.size());
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    for (;;) {
        // No output room of our own: the decoder keeps the bytes until taken,
        // so the buffer grows the way a vector does and nothing is zero-filled.
        std::size_t available_out = 0;
        BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
        while (BrotliDecoderHasMoreOutput(decoder.get())) {
            std::size_t size = 0;
            const std::uint8_t* taken = BrotliDecoderTakeOutput(decoder.get(), &size);
            out.insert(out.end(), taken, taken + size);
        }
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            if (available_in != 0) {
                return std::nullopt;  // bytes after the end of the stream
            }
            return out;
        }
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            // An error, or input that ends before the stream does.
            return std::nullopt;
        }
    }
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view path) const {
    const Paths::Entry* entry = path_map_.lookup(path);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return brotli_decompress(entry->value);
}

std::vector<AssetEntry> AssetTable::iterate() const {
    std::vector<AssetEntry> all;
    all.reserve(path_map_.entries.size());
    for (const Paths::Entry& entry : path_map_.entries) {
        all.push_back({entry.path, entry.value});
    }
    return all;
}

std::vector<CspSource> AssetTable::script_sources(std::string_view page_path) const {
    std::vector<CspSource> sources(script_csp_hashes_.begin(), script_csp_hashes_.end());
    if (const PageSources::Entry* page = page_csp_hashes_.lookup(page_path)) {
        sources.insert(sources.end(), page->value.begin(), page->value.end());
    }
    return sources;
}

}  // namespace vessa
