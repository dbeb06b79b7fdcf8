#pragma once

#include <string_view>

namespace zd {

// Answers the request head read from the connection (receive_request_head); the caller then closes it. A client
// that stops reading for 30 seconds is dropped without more.
void answer_player_request(int socket, std::string_view head_bytes);

}  // namespace zd
