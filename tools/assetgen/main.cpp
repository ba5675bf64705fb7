// Build-time generator for the asset table and the icons compiled into the program.
//
//   assetgen compress INPUT OUTPUT        Brotli-compress one content file
//   assetgen icon INPUT.png OUTPUT.S NAME  decode a PNG to raw RGBA for the program
//   assetgen table LIST OUTPUT.cpp OUTPUT.S
//                                          lay out the table for the paths in LIST
//                                          (lines of "path<TAB>compressed file")
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/encode.h>
#include <png.h>

#include "perfect_hash.h"

namespace {

namespace fs = std::filesystem;

int fail(const std::string& message) {
    std::fprintf(stderr, "assetgen: %s\n", message.c_str());
    return 1;
}

bool read_file(const fs::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes beside the target and renames, so an interrupted build leaves no half file.
bool write_file(const fs::path& path, const void* data, std::size_t size) {
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        if (!out) {
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

bool write_text(const fs::path& path, const std::string& text) {
    return write_file(path, text.data(), text.size());
}

bool has_extension(const fs::path& path, std::initializer_list<const char*> extensions) {
    std::string extension = path.extension().string();
    for (const char* candidate : extensions) {
        if (extension == candidate) {
            return true;
        }
    }
    return false;
}

// PCM audio barely compresses and the highest quality is very slow on tens of
// megabytes; formats that are already compressed gain little from it either.
int quality_for(const fs::path& path) {
    if (has_extension(path, {".wav"})) {
        return 2;
    }
    if (has_extension(path, {".ogg", ".mp3", ".png", ".jpg", ".jpeg", ".webp", ".gif", ".woff2",
                             ".mp4", ".webm", ".zip", ".gz"})) {
        return 5;
    }
    return BROTLI_MAX_QUALITY;
}

int compress(const fs::path& input, const fs::path& output) {
    std::vector<std::uint8_t> plain;
    if (!read_file(input, plain)) {
        return fail("cannot read " + input.string());
    }
    BrotliEncoderState* encoder = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    if (encoder == nullptr) {
        return fail("out of memory");
    }
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_QUALITY,
                              static_cast<std::uint32_t>(quality_for(input)));
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_LGWIN, 24);
    BrotliEncoderSetParameter(
        encoder, BROTLI_PARAM_SIZE_HINT,
        static_cast<std::uint32_t>(std::min<std::size_t>(plain.size(), 1u << 30)));
    std::vector<std::uint8_t> compressed(BrotliEncoderMaxCompressedSize(plain.size()) + 1024);
    std::size_t available_in = plain.size();
    const std::uint8_t* next_in = plain.data();
    std::size_t available_out = compressed.size();
    std::uint8_t* next_out = compressed.data();
    const bool ok = BrotliEncoderCompressStream(encoder, BROTLI_OPERATION_FINISH, &available_in,
                                                &next_in, &available_out, &next_out, nullptr) &&
                    BrotliEncoderIsFinished(encoder);
    BrotliEncoderDestroyInstance(encoder);
    if (!ok) {
        return fail("cannot compress " + input.string());
    }
    compressed.resize(compressed.size() - available_out);
    if (!write_file(output, compressed.data(), compressed.size())) {
        return fail("cannot write " + output.string());
    }
    return 0;
}

// Quoted for the assembler: the path as a string literal.
std::string asm_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// A C++ string literal holding exactly these bytes.
std::string cpp_string(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f || c == '?') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string asm_symbol(const std::string& name, const std::string& body) {
    std::ostringstream out;
    out << "    .globl " << name << "\n    .hidden " << name << "\n    .type " << name
        << ", @object\n"
        << name << ":\n"
        << body;
    return out.str();
}

const char* asm_prologue = "    .section .rodata.kezo_generated,\"a\",@progbits\n";
const char* asm_epilogue = "    .section .note.GNU-stack,\"\",@progbits\n";

int icon(const fs::path& input, const fs::path& output_asm, const std::string& name) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, input.c_str())) {
        return fail("cannot read " + input.string() + ": " + image.message);
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        return fail("cannot decode " + input.string() + ": " + image.message);
    }
    fs::path raw = output_asm;
    raw.replace_extension(".rgba");
    if (!write_file(raw, rgba.data(), rgba.size())) {
        return fail("cannot write " + raw.string());
    }
    std::ostringstream out;
    out << asm_prologue << "    .balign 16\n"
        << asm_symbol(name + "_rgba",
                      "    .incbin " + asm_string(fs::absolute(raw).string()) + "\n")
        << asm_symbol(name + "_rgba_end", "") << "    .balign 4\n"
        << asm_symbol(name + "_size", "    .long " + std::to_string(image.width) + ", " +
                                          std::to_string(image.height) + "\n")
        << asm_epilogue;
    if (!write_text(output_asm, out.str())) {
        return fail("cannot write " + output_asm.string());
    }
    return 0;
}

struct ListedAsset {
    std::string path;
    std::string blob;
};

bool read_list(const fs::path& list, std::vector<ListedAsset>& assets) {
    std::ifstream in(list);
    if (!in) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            return false;
        }
        assets.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return true;
}

std::string table_cpp(const std::vector<ListedAsset>& assets, const assetgen::PerfectHash& hash) {
    std::ostringstream out;
    out << "// Generated by assetgen from the staged content folder. Do not edit.\n"
        << "#include <cstdint>\n\n#include \"context/built_in.h\"\n\n";
    if (!hash.order.empty()) {
        out << "extern \"C\" {\n";
        for (std::size_t slot = 0; slot < hash.order.size(); ++slot) {
            out << "extern const std::uint8_t kezo_asset_" << slot << "[], kezo_asset_" << slot
                << "_end[];\n";
        }
        out << "}\n\n";
    }
    out << "namespace kezo::context {\n\nvessa::AssetTable built_in_assets() {\n";
    if (hash.order.empty()) {
        out << "    return vessa::AssetTable({{}, {}, " << hash.key << "ULL}, {}, {});\n";
    } else {
        out << "    static const vessa::Displacement displacements[] = {";
        for (std::size_t i = 0; i < hash.displacements.size(); ++i) {
            out << (i ? ", " : "") << "{" << hash.displacements[i].first << "u, "
                << hash.displacements[i].second << "u}";
        }
        out << "};\n    static const vessa::AssetTable::Paths::Entry entries[] = {\n";
        for (std::size_t slot = 0; slot < hash.order.size(); ++slot) {
            out << "        {" << cpp_string(assets[hash.order[slot]].path) << ", {kezo_asset_"
                << slot << ", kezo_asset_" << slot << "_end}},\n";
        }
        out << "    };\n    return vessa::AssetTable({displacements, entries, " << hash.key
            << "ULL}, {}, {});\n";
    }
    out << "}\n\n}  // namespace kezo::context\n";
    return out.str();
}

std::string table_asm(const std::vector<ListedAsset>& assets, const assetgen::PerfectHash& hash) {
    std::ostringstream out;
    out << asm_prologue;
    for (std::size_t slot = 0; slot < hash.order.size(); ++slot) {
        const std::string name = "kezo_asset_" + std::to_string(slot);
        out << "    .balign 16\n"
            << asm_symbol(name,
                          "    .incbin " +
                              asm_string(fs::absolute(assets[hash.order[slot]].blob).string()) +
                              "\n")
            << asm_symbol(name + "_end", "");
    }
    out << asm_epilogue;
    return out.str();
}

int table(const fs::path& list, const fs::path& output_cpp, const fs::path& output_asm) {
    std::vector<ListedAsset> assets;
    if (!read_list(list, assets)) {
        return fail("cannot read the asset list " + list.string());
    }
    std::vector<std::string> paths;
    for (const ListedAsset& asset : assets) {
        if (asset.path.empty() || asset.path.front() != '/') {
            return fail("asset path must begin with \"/\": " + asset.path);
        }
        paths.push_back(asset.path);
    }
    kezo::Result<assetgen::PerfectHash> hash = assetgen::find_perfect_hash(paths);
    if (!hash) {
        return fail(hash.error());
    }
    if (!write_text(output_cpp, table_cpp(assets, hash.value())) ||
        !write_text(output_asm, table_asm(assets, hash.value()))) {
        return fail("cannot write the generated table");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "compress") {
        return compress(args[1], args[2]);
    }
    if (args.size() == 4 && args[0] == "icon") {
        return icon(args[1], args[2], args[3]);
    }
    if (args.size() == 4 && args[0] == "table") {
        return table(args[1], args[2], args[3]);
    }
    return fail(
        "usage: assetgen compress IN OUT | icon IN.png OUT.S NAME | table LIST OUT.cpp OUT.S");
}
