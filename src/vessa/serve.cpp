/*
 * Turns a page address into a stored asset and its content type. `serve` has `request_path` cut
 * out the path, decode it and repair its UTF-8, then tries keys built from it in a fixed order.
 * The first stored body wins, and `content_type_for` labels it by its leading bytes or, failing
 * that, by the key's extension. The only shared state is constant tables.
 */
#include "vessa/serve.h"

#include <array>
#include <cstring>

#include <glib.h>

namespace vessa {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "%XX" becomes its byte; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so "%4" at the end is copied as it is. For "%41"
        // the digits give 4 * 16 + 1 = 65, the byte "A". Decoded bytes are not decoded again, so
        // "%2541" yields "%41".
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hex_value(text[i + 1]);
            int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Invalid UTF-8 sequences become U+FFFD; a decoded NUL byte stays where it is.
std::string valid_utf8(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        // `g_utf8_make_valid` returns a C string and does not accept NUL as valid, so each stretch
        // between NULs is repaired by itself and the NUL put back after it.
        std::size_t nul = text.find('\0', start);
        std::size_t end = nul == std::string::npos ? text.size() : nul;
        g_autofree gchar* valid =
            g_utf8_make_valid(text.data() + start, static_cast<gssize>(end - start));
        out += valid;
        if (nul == std::string::npos) {
            return out;
        }
        out.push_back('\0');
        start = nul + 1;
    }
}

// The path part of an address: after "scheme://authority", before "?" or "#".
std::string_view path_part(std::string_view address) {
    std::size_t scheme_end = address.find("://");
    if (scheme_end != std::string_view::npos && address.find_first_of("/?#") == scheme_end + 1) {
        std::size_t authority_start = scheme_end + 3;
        std::size_t path_start = address.find_first_of("/?#", authority_start);
        address =
            path_start == std::string_view::npos ? std::string_view() : address.substr(path_start);
    }
    std::size_t end = address.find_first_of("?#");
    return end == std::string_view::npos ? address : address.substr(0, end);
}

bool starts_with_bytes(std::span<const std::uint8_t> body, std::size_t offset,
                       std::string_view magic) {
    return body.size() >= offset + magic.size() &&
           std::memcmp(body.data() + offset, magic.data(), magic.size()) == 0;
}

struct Signature {
    std::size_t offset;
    std::string_view magic;
    // A second mark that must also be present (RIFF sub-formats), else empty.
    std::size_t second_offset;
    std::string_view second_magic;
    const char* type;
};

using namespace std::string_view_literals;

// The `sv` suffix keeps the full length of marks that contain zero bytes; as C strings they would
// end at the first one. The RIFF entries share their first mark and differ by the one at offset 8.
constexpr std::array signatures = {
    Signature{0, "\x89PNG\r\n\x1a\n"sv, 0, {}, "image/png"},
    Signature{0, "\xff\xd8\xff"sv, 0, {}, "image/jpeg"},
    Signature{0, "GIF87a"sv, 0, {}, "image/gif"},
    Signature{0, "GIF89a"sv, 0, {}, "image/gif"},
    Signature{0, "RIFF"sv, 8, "WEBP"sv, "image/webp"},
    Signature{0, "RIFF"sv, 8, "WAVE"sv, "audio/x-wav"},
    Signature{0, "RIFF"sv, 8, "AVI "sv, "video/avi"},
    Signature{0, "OggS"sv, 0, {}, "audio/ogg"},
    Signature{0, "fLaC"sv, 0, {}, "audio/x-flac"},
    Signature{0, "ID3"sv, 0, {}, "audio/mpeg"},
    Signature{0, "\x1a\x45\xdf\xa3"sv, 0, {}, "video/webm"},
    Signature{4, "ftyp"sv, 0, {}, "video/mp4"},
    Signature{0, "\x00\x01\x00\x00\x00"sv, 0, {}, "application/font-sfnt"},
    Signature{0, "OTTO"sv, 0, {}, "application/font-sfnt"},
    Signature{0, "wOFF"sv, 0, {}, "application/font-woff"},
    Signature{0, "wOF2"sv, 0, {}, "application/font-woff"},
    Signature{0, "\x00\x00\x01\x00"sv, 0, {}, "image/x-icon"},
    Signature{0, "%PDF-"sv, 0, {}, "application/pdf"},
    Signature{0, "PK\x03\x04"sv, 0, {}, "application/zip"},
    Signature{0, "\x1f\x8b"sv, 0, {}, "application/gzip"},
    Signature{0, "\x00\x61\x73\x6d"sv, 0, {}, "application/wasm"},
};

const char* sniffed_type(std::span<const std::uint8_t> body) {
    for (const Signature& signature : signatures) {
        if (starts_with_bytes(body, signature.offset, signature.magic) &&
            (signature.second_magic.empty() ||
             starts_with_bytes(body, signature.second_offset, signature.second_magic))) {
            return signature.type;
        }
    }
    return nullptr;
}

struct ExtensionType {
    std::string_view extension;
    const char* type;
};

constexpr std::array extension_types = {
    ExtensionType{"bin", "application/octet-stream"},
    ExtensionType{"css", "text/css"},
    ExtensionType{"less", "text/css"},
    ExtensionType{"sass", "text/css"},
    ExtensionType{"styl", "text/css"},
    ExtensionType{"csv", "text/csv"},
    ExtensionType{"html", "text/html"},
    ExtensionType{"ico", "image/vnd.microsoft.icon"},
    ExtensionType{"js", "text/javascript"},
    ExtensionType{"mjs", "text/javascript"},
    ExtensionType{"json", "application/json"},
    ExtensionType{"jsonld", "application/ld+json"},
    ExtensionType{"mp4", "video/mp4"},
    ExtensionType{"rtf", "application/rtf"},
    ExtensionType{"svg", "image/svg+xml"},
    ExtensionType{"txt", "text/plain"},
};

}  // namespace

std::string request_path(std::string_view address) {
    std::string_view path = path_part(address);
    // Dropped before the empty test, so "/" becomes "index.html" and "/docs/" looks up the same
    // keys as "/docs".
    if (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    std::string decoded = valid_utf8(percent_decode(path));
    if (decoded.empty()) {
        return "index.html";
    }
    if (decoded.front() == '/') {
        decoded.erase(0, 1);
    }
    return decoded;
}

std::string content_type_for(std::string_view path, std::span<const std::uint8_t> body) {
    // An ".svg" path skips the byte check and gets its type from the extension table, whatever its
    // body starts with.
    if (!path.ends_with(".svg")) {
        if (const char* type = sniffed_type(body)) {
            return type;
        }
    }
    std::size_t dot = path.rfind('.');
    // Without a dot the whole path is compared. Keys from `serve` start with "/", so "/about"
    // matches no entry and falls through to "text/html".
    std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
    for (const ExtensionType& entry : extension_types) {
        if (entry.extension == extension) {
            return entry.type;
        }
    }
    return "text/html";
}

ServeResponse serve(std::string_view address, const AssetProvider& assets) {
    const std::string path = request_path(address);
    // For "docs" the order is "/docs", "/docs.html", "/docs/index.html", "/index.html". The last
    // key lets an unknown path answer with the main page and status 200; 500 is left for assets
    // that hold none of the four.
    const std::array keys = {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                             std::string("/index.html")};
    for (const std::string& key : keys) {
        std::optional<std::vector<std::uint8_t>> body = assets.get(key);
        if (!body) {
            continue;
        }
        ServeResponse response;
        response.status = 200;
        // The type comes from the key that was found, not from the address: "/docs" answered by
        // "/docs.html" is typed as "html" unless its bytes match a signature. The body is read
        // here before it is moved out.
        response.content_type = content_type_for(key, *body);
        response.body = std::move(*body);
        return response;
    }
    return ServeResponse{500, "text/plain", {}};
}

}  // namespace vessa
