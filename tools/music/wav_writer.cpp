/*
 * Builds a whole WAV file in memory, then stores it on disk as a separate step. The put helpers
 * only append, so the order of calls in wav_bytes is the file's layout.
 */
#include "wav_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace music {
namespace {

// Shifts give little-endian order on any host: 0x01020304 goes out as 04 03 02 01.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_tag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; i++) {
        out.push_back(static_cast<uint8_t>(tag[i]));
    }
}

}  // namespace

std::vector<uint8_t> wav_bytes(const std::vector<int16_t>& interleaved, int channels,
                               int sample_rate) {
    uint32_t data_bytes = static_cast<uint32_t>(interleaved.size() * 2);
    uint16_t block = static_cast<uint16_t>(channels * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + data_bytes);
    put_tag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: 400 data
    // bytes give 436.
    put_u32(out, 36 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, 1);  // PCM
    put_u16(out, static_cast<uint16_t>(channels));
    put_u32(out, static_cast<uint32_t>(sample_rate));
    put_u32(out, static_cast<uint32_t>(sample_rate) * block);
    put_u16(out, block);
    put_u16(out, 16);
    put_tag(out, "data");
    put_u32(out, data_bytes);
    for (int16_t s : interleaved) {
        // The cast keeps the two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
        put_u16(out, static_cast<uint16_t>(s));
    }
    return out;
}

kezo::Status write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Staying in the target's directory lets the rename avoid crossing filesystems.
    std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        return kezo::failure("Can't create " + temp + ": " + std::strerror(errno));
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Saved here because fclose may overwrite errno.
    int write_errno = errno;
    // Closing flushes buffered bytes, so a full disk may show up only now.
    bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(temp.c_str());
        return kezo::failure("Can't write " + temp + ": " +
                             std::strerror(written ? errno : write_errno));
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        return kezo::failure("Can't rename " + temp + " to " + path + ": " + ec.message());
    }
    return kezo::success();
}

}  // namespace music
