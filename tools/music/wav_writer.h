#pragma once
// Writes 16-bit PCM stereo WAV files with only the "fmt " and "data" chunks.

#include <cstdint>
#include <string>
#include <vector>

#include "util/result.h"

namespace music {

// The file's bytes: a 44-byte header followed by the interleaved samples
// (little-endian).
std::vector<uint8_t> wav_bytes(const std::vector<int16_t>& interleaved, int channels,
                               int sample_rate);

// Writes to `path` through a temporary file renamed into place, so a failed
// or interrupted render never leaves a truncated file under the final name.
kezo::Status write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace music
