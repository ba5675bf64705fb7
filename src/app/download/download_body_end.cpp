/*
 * Tells whether a response body that was read to its end is really whole. A signal handler stores
 * the socket of each completed connection on that connection's input stream. When the body ends, a
 * chunked response is checked by walking down the streams that wrap it until one carries that
 * socket, which is then peeked at for a close by the server. The handler must be connected before
 * the message is sent, and the check needs the body stream to be still alive.
 */
#include "app/download/download_body_end.h"

#include <sys/socket.h>

#include <cerrno>

#include "vessa/gobject_ptr.h"

namespace kezo {

namespace {

constexpr const char* kSocketKey = "kezo-download-socket";

void on_network_event(SoupMessage*, GSocketClientEvent event, GIOStream* connection,
                      gpointer) noexcept {
    if (event != G_SOCKET_CLIENT_COMPLETE || connection == nullptr) {
        return;
    }
    vessa::GObjectPtr<GIOStream> plain = vessa::GObjectPtr<GIOStream>::retain(connection);
    if (G_IS_TLS_CONNECTION(connection)) {
        GIOStream* base = nullptr;
        // Reading the property gives a new reference, hence adopt here and retain above. A null
        // base leaves `plain` empty, which ends the handler below.
        g_object_get(connection, "base-io-stream", &base, nullptr);
        plain = vessa::GObjectPtr<GIOStream>::adopt(base);
    }
    if (!plain || !G_IS_SOCKET_CONNECTION(plain.get())) {
        return;
    }
    // The socket is only borrowed from the connection. The reference taken below belongs to the
    // stream's data entry and is released with it.
    GSocket* socket = g_socket_connection_get_socket(G_SOCKET_CONNECTION(plain.get()));
    // Kept with the connection's input stream, which every later response on
    // the same connection reads through.
    g_object_set_data_full(G_OBJECT(g_io_stream_get_input_stream(connection)), kSocketKey,
                           g_object_ref(socket), g_object_unref);
}

// The socket under a response body, found through the streams that wrap it.
GSocket* socket_under(GInputStream* body) {
    for (GInputStream* stream = body; stream != nullptr;) {
        if (auto* socket = static_cast<GSocket*>(g_object_get_data(G_OBJECT(stream), kSocketKey))) {
            return socket;
        }
        if (!G_IS_FILTER_INPUT_STREAM(stream)) {
            return nullptr;
        }
        stream = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
    }
    return nullptr;
}

// True when the server has closed its side: nothing is waiting and the next
// read would give the end of the stream.
bool closed_by_server(GSocket* socket) {
    // A socket that was not found counts as still open, so such a body is accepted, not reported
    // as cut.
    if (socket == nullptr || g_socket_is_closed(socket)) {
        return false;
    }
    char byte = 0;
    ssize_t got;
    do {
        // The peek leaves the byte for the next response, and the call does not block. A result of
        // 1 means data waits, -1 that nothing has arrived or the call failed; only 0 is an orderly
        // close.
        got = recv(g_socket_get_fd(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    return got == 0;
}

}  // namespace

void watch_download_connection(SoupMessage* message) {
    g_signal_connect(message, "network-event", G_CALLBACK(&on_network_event), nullptr);
}

std::optional<std::string> body_cut_short(SoupMessage* message, GInputStream* body,
                                          guint64 received) {
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    switch (soup_message_headers_get_encoding(headers)) {
        case SOUP_ENCODING_CONTENT_LENGTH: {
            goffset expected = soup_message_headers_get_content_length(headers);
            // With a declared length of 1000 and 700 bytes received, the text names "700 of 1000
            // bytes".
            if (expected >= 0 && received != static_cast<guint64>(expected)) {
                return "the connection closed after " + std::to_string(received) + " of " +
                       std::to_string(expected) + " bytes";
            }
            return std::nullopt;
        }
        case SOUP_ENCODING_CHUNKED:
            if (soup_message_headers_header_contains(headers, "Connection", "close")) {
                return std::nullopt;
            }
            if (closed_by_server(socket_under(body))) {
                return "the connection closed before the last chunk";
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace kezo
