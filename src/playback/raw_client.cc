/*
 * Test-side helpers that open a loopback TCP connection, write a request in full and read until
 * the server closes. request_raw chains these three steps, and url_port pulls the port out of a
 * player URL so the helpers can aim at it.
 */
#include "playback/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <charconv>
#include <stdexcept>

namespace zd::testing {

FileDescriptor connect_to_loopback(std::uint16_t port, std::chrono::seconds timeout) {
  FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The receive time-out keeps receive_all from blocking for ever on a server that never closes;
  // an expiring recv returns -1, which ends the read.
  const timeval limit{static_cast<time_t>(timeout.count()), 0};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
  return socket;
}

void send_raw(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // A failed or zero-byte send stops quietly and leaves the rest unsent, so the caller only
    // notices through what it receives.
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

std::string receive_all(int socket) {
  std::string received;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) return received;
    received.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string request_raw(std::uint16_t port, std::string_view request) {
  const FileDescriptor socket = connect_to_loopback(port);
  if (!socket.valid()) throw std::runtime_error("cannot connect to the player");
  send_raw(socket.get(), request);
  return receive_all(socket.get());
}

std::uint16_t url_port(std::string_view url) {
  constexpr std::string_view kStart = "http://127.0.0.1:";
  if (!url.starts_with(kStart)) throw std::runtime_error("not a player URL");
  url.remove_prefix(kStart.size());
  std::uint16_t port = 0;
  std::from_chars(url.data(), url.data() + url.size(), port);
  return port;
}

}  // namespace zd::testing
