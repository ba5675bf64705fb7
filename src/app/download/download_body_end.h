#pragma once

#include <optional>
#include <string>

#include <libsoup/soup.h>

namespace kezo {

// The client library reports the end of the stream when the connection closes
// at a chunk boundary of a chunked body, so a body cut there would pass for
// complete. Call this on each message before it is sent: it notes the socket
// of every new connection, to be checked when the body ends.
void watch_download_connection(SoupMessage* message);

// Why a body that the client read to its end is incomplete, if it is: fewer
// bytes than its Content-Length, or a chunked body whose connection was
// closed by the server when it ended (its last chunk never came). A server
// that said "Connection: close" may close at once, so that case passes.
std::optional<std::string> body_cut_short(SoupMessage* message, GInputStream* body,
                                          guint64 received);

}  // namespace kezo
