#pragma once

#include <cstdint>

#include "base/file_descriptor.h"
#include "base/result.h"

namespace zd {

struct PlayerListener {
  FileDescriptor socket;
  std::uint16_t port = 0;  // the bound port, also when 0 was asked for
};

// Listens on 127.0.0.1:`port` (IPv4, address reuse on, never port sharing); the system error's text on failure,
// an address in use included.
Result<PlayerListener> listen_on_loopback(std::uint16_t port);

}  // namespace zd
