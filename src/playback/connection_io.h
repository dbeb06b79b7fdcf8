#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "playback/byte_range.h"
#include "playback/player_format.h"

namespace zd {

// How long the player waits on a client: for its whole request head, and for it to take more of an answer.
struct ClientWaits {
  std::chrono::milliseconds head = player::kReceiveTimeout;
  std::chrono::milliseconds send = player::kSendTimeout;
};

// From now on the player waits `waits`, and tells `dropped` of each client it drops as too slow (on the thread that
// drops it): for tests of slow clients that wait for that, never for the time.
void set_client_waits_for_tests(ClientWaits waits, std::function<void()> dropped = {});

// The request head's bytes, read 512 at a time until the blank line, 8 KiB or the peer's end, all within 5 seconds of
// the first wait; none on a receive error or when the 5 seconds pass.
std::optional<std::string> receive_request_head(int socket);

// Makes sends on the connection wait at most 30 seconds for the client to take more; false when the system
// refuses.
bool limit_send_waits(int socket);

// Sends every byte; false when the peer is gone or took nothing for 30 seconds. With `more_follows`, the bytes
// may wait to leave with what is sent next.
bool send_text(int socket, std::string_view bytes, bool more_follows = false);

// When the client last took a whole piece of a body: when every connection is being answered, the one that went
// longest without gives way to a new request. Written by the sending thread, read by the one that accepts.
class SendProgress {
 public:
  // From now on: called by the sending thread as an answer begins.
  void start() {
    since_ = 0;
    at_.store(now_ticks(), std::memory_order_relaxed);
  }
  void took(std::size_t bytes);
  std::chrono::steady_clock::time_point last() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(at_.load(std::memory_order_relaxed)));
  }

 private:
  static std::chrono::steady_clock::rep now_ticks() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
  }
  std::atomic<std::chrono::steady_clock::rep> at_{0};
  std::size_t since_ = 0;  // bytes taken since `at_`
};

// Sends the file's bytes of `range` in 64 KiB pieces, noting each whole piece the client takes; stops silently on
// an error, on a client that took nothing for 30 seconds, or at a file that ends early.
void send_file_range(int socket, int file, ByteRange range, SendProgress& progress);

}  // namespace zd
