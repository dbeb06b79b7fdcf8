#pragma once

#include "base/file_descriptor.h"

namespace zd {

// Reads one request head from the connection, answers it and closes the connection. A client silent for 5
// seconds before its head is complete, or one that stops reading for 30, is dropped without more.
void serve_player_request(FileDescriptor connection);

}  // namespace zd
