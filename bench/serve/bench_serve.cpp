// Serves every asset through serve() and compares the time per megabyte with a
// plain Brotli decode of the same bytes into a buffer of the right size.
//
//   bench_serve               the table compiled into the program
//   bench_serve FILE...       a table of these files (compressed at quality 2)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <brotli/decode.h>
#include <brotli/encode.h>

#include "context/built_in.h"
#include "perfect_hash.h"
#include "vessa/serve.h"

namespace {

using Clock = std::chrono::steady_clock;

// Median of a few runs, repeated until at least a quarter second has passed.
template <typename F>
double median_seconds(F&& run) {
    std::vector<double> times;
    const Clock::time_point start = Clock::now();
    // Five runs are the floor however slow they are, and 200 the ceiling however fast. A 100 ms
    // run stops after 5, a 10 ms run after about 25, and a 0.1 ms run at 200, well short of the
    // quarter second.
    while (times.size() < 5 ||
           (Clock::now() - start < std::chrono::milliseconds(250) && times.size() < 200)) {
        const Clock::time_point before = Clock::now();
        run();
        times.push_back(std::chrono::duration<double>(Clock::now() - before).count());
    }
    std::sort(times.begin(), times.end());
    // The loop leaves at least five times, so the index is valid. An even count takes the upper
    // middle one: 200 times give index 100.
    return times[times.size() / 2];
}

// Keeps the paths and compressed bytes beside the table built from them. main declares it outside
// the branch that fills it, so they live until the measuring is over.
struct OwnedTable {
    std::vector<std::string> paths;
    std::vector<std::vector<std::uint8_t>> blobs;
    std::vector<vessa::Displacement> displacements;
    std::vector<vessa::AssetTable::Paths::Entry> entries;
    vessa::AssetTable table;
};

bool table_of_files(const std::vector<std::string>& files, OwnedTable& out) {
    std::vector<std::string> paths;
    std::vector<std::vector<std::uint8_t>> blobs;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return false;
        }
        std::vector<std::uint8_t> plain{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
        // `size` is the room going in and the compressed length coming out, so the resize below
        // trims the buffer to the bytes written.
        std::size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 1024;
        std::vector<std::uint8_t> compressed(size);
        BrotliEncoderCompress(2, 24, BROTLI_MODE_GENERIC, plain.size(), plain.data(), &size,
                              compressed.data());
        compressed.resize(size);
        // "build/app/index.html" becomes "/index.html". Without a slash, npos + 1 wraps to 0 and
        // the whole name is kept. Files of the same name in different folders get the same path.
        paths.push_back("/" + file.substr(file.find_last_of('/') + 1));
        blobs.push_back(std::move(compressed));
    }
    auto hash = assetgen::find_perfect_hash(paths);
    if (!hash) {
        std::fprintf(stderr, "%s\n", hash.error().c_str());
        return false;
    }
    // Slot n of the table must hold the asset that the hash sends to n, so paths and blobs are
    // laid out in the hash's order and not in that of the arguments.
    for (std::size_t index : hash->order) {
        out.paths.push_back(paths[index]);
        out.blobs.push_back(std::move(blobs[index]));
    }
    // Runs once both vectors are full, so no later push_back can move a string or blob that an
    // entry was made from.
    for (std::size_t slot = 0; slot < out.paths.size(); ++slot) {
        out.entries.push_back({out.paths[slot], out.blobs[slot]});
    }
    out.displacements = hash->displacements;
    // The key, displacements and entry order come from one search and only work together.
    out.table = vessa::AssetTable({out.displacements, out.entries, hash->key}, {}, {});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    OwnedTable owned;
    vessa::AssetTable table = kezo::context::built_in_assets();
    if (argc > 1) {
        if (!table_of_files({argv + 1, argv + argc}, owned)) {
            return 1;
        }
        table = owned.table;
    }

    std::printf("%-36s %12s %12s %10s %10s %7s\n", "path", "plain bytes", "stored", "serve ms/MB",
                "plain ms/MB", "ratio");
    double total_serve = 0;
    double total_plain = 0;
    double total_megabytes = 0;
    for (const vessa::AssetEntry& entry : table.iterate()) {
        const std::string address = "vessa://localhost" + std::string(entry.path);
        const std::size_t plain_size =
            table.get(entry.path).value_or(std::vector<std::uint8_t>()).size();
        // A wrong size is reported on each run but does not stop the measuring. The check itself
        // falls within the measured time.
        const double serve_time = median_seconds([&] {
            vessa::ServeResponse response = vessa::serve(address, table);
            if (response.body.size() != plain_size) {
                std::fprintf(stderr, "wrong size for %s\n", address.c_str());
            }
        });
        const double plain_time = median_seconds([&] {
            // A fresh buffer each time, as every answer needs one.
            std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[plain_size]);
            // Set anew for each run, because the decoder overwrites it with the number of bytes it
            // wrote.
            std::size_t decoded = plain_size;
            BrotliDecoderDecompress(entry.compressed.size(), entry.compressed.data(), &decoded,
                                    buffer.get());
        });
        const double megabytes = static_cast<double>(plain_size) / 1e6;
        // Turns seconds into milliseconds per megabyte. For 250000 bytes the factor is 1000 / 0.25
        // = 4000, so 0.0005 s prints as 2.000. An empty asset prints 0 and avoids a division by
        // zero.
        const double per_mb = megabytes > 0 ? 1000 / megabytes : 0;
        std::printf("%-36.*s %12zu %12zu %10.3f %10.3f %7.3f\n",
                    static_cast<int>(entry.path.size()), entry.path.data(), plain_size,
                    entry.compressed.size(), serve_time * per_mb, plain_time * per_mb,
                    serve_time / plain_time);
        // The last row divides sums of medians, so assets that take long weigh more there than in
        // an average of the ratios above.
        total_serve += serve_time;
        total_plain += plain_time;
        total_megabytes += megabytes;
    }
    if (total_megabytes > 0) {
        std::printf("%-36s %12.0f %12s %10.3f %10.3f %7.3f\n", "all", total_megabytes * 1e6, "",
                    total_serve * 1000 / total_megabytes, total_plain * 1000 / total_megabytes,
                    total_serve / total_plain);
    }
    return 0;
}
