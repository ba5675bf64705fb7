#pragma once

// The build's content folder served under vessa:// to a benchmark's own web
// view, so benchmarks load the game page and its tracks as the program does.

#include <fstream>
#include <sstream>
#include <string>

#include <webkit2/webkit2.h>

namespace bench {

// A file that cannot be opened gives an empty string, not an error.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline const char* content_type(const std::string& path) {
    auto ends = [&](const char* tail) {
        std::string t(tail);
        return path.size() >= t.size() && path.compare(path.size() - t.size(), t.size(), t) == 0;
    };
    return ends(".wav") ? "audio/x-wav" : "text/html";
}

inline void serve_content(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    // The path brings its own leading slash: /game.html becomes content/game.html.
    std::string file = std::string(KEZO_BINARY_DIR) + "/content" + path;
    if (path.find("..") != std::string::npos ||
        !g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such file");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    std::string body = read_file(file);
    // The stream gets its own copy, freed with g_free, because it can be read after body is gone.
    GInputStream* stream = g_memory_input_stream_new_from_data(
        g_memdup2(body.data(), body.size()), static_cast<gssize>(body.size()), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()),
                                     content_type(path));
    g_object_unref(stream);
}

}  // namespace bench
