#pragma once

#include <string_view>

#include "playback/connection_io.h"

namespace zd {

// Answers the request head read from the connection (receive_request_head), noting in `progress` what the client
// takes of a body; the caller then closes it. A client that stops reading for 30 seconds is dropped without more.
void answer_player_request(int socket, std::string_view head_bytes, SendProgress& progress);

}  // namespace zd
