#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "playback/byte_range.h"

namespace zd {

// The request head's bytes, read 512 at a time until the blank line, 8 KiB or the peer's end, all within 5 seconds of
// the first wait; none on a receive error or when the 5 seconds pass.
std::optional<std::string> receive_request_head(int socket);

// Makes sends on the connection wait at most 30 seconds for the client to take more; false when the system
// refuses.
bool limit_send_waits(int socket);

// Sends every byte; false when the peer is gone or took nothing for 30 seconds. With `more_follows`, the bytes
// may wait to leave with what is sent next.
bool send_text(int socket, std::string_view bytes, bool more_follows = false);

// Sends the file's bytes of `range` in 64 KiB pieces; stops silently on an error, on a client that took nothing
// for 30 seconds, or at a file that ends early.
void send_file_range(int socket, int file, ByteRange range);

}  // namespace zd
