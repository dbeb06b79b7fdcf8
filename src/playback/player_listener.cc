#include "playback/player_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "base/system_error.h"
#include "playback/player_format.h"

namespace zd {

Result<PlayerListener> listen_on_loopback(std::uint16_t port) {
  FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return fail(last_system_error_text());
  // Lets a restarted program listen again while old connections linger; SO_REUSEPORT would let another process
  // share the port, so it is never set.
  const int on = 1;
  if (::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return fail(last_system_error_text());

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return fail(last_system_error_text());
  }
  if (::listen(socket.get(), player::kListenBacklog) != 0) return fail(last_system_error_text());

  socklen_t length = sizeof address;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return fail(last_system_error_text());
  }
  return PlayerListener{std::move(socket), ntohs(address.sin_port)};
}

}  // namespace zd
