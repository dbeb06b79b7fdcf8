#pragma once

#include "base/file_descriptor.h"

namespace zd {

// Accepts connections on the listener forever, each served on a thread of its own; at most 64 are served at once
// (ConnectionThreads tells which connection gives way when all are taken).
[[noreturn]] void player_accept_loop(FileDescriptor listener);

}  // namespace zd
