#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_descriptor.h"

// A plain HTTP client for tests and benchmarks: raw bytes in, raw bytes out, over a new connection each time.
namespace zd::testing {

// A connection to 127.0.0.1:`port` whose receives give up after `timeout`; invalid when it cannot connect.
FileDescriptor connect_to_loopback(std::uint16_t port, std::chrono::seconds timeout = std::chrono::seconds(10));

void send_raw(int socket, std::string_view bytes);

// Every byte until the peer closes (or resets, or the time-out passes).
std::string receive_all(int socket);

// Sends the request on a new connection and answers everything the server sent back before closing.
std::string request_raw(std::uint16_t port, std::string_view request);

// The port of a URL "http://127.0.0.1:{port}/...".
std::uint16_t url_port(std::string_view url);

}  // namespace zd::testing
