#include "playback/connection_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <mutex>
#include <utility>

#include "playback/player_format.h"

namespace zd {
namespace {

std::atomic<std::chrono::milliseconds::rep> head_wait{std::chrono::milliseconds(player::kReceiveTimeout).count()};
std::atomic<std::chrono::milliseconds::rep> send_wait{std::chrono::milliseconds(player::kSendTimeout).count()};
std::mutex dropped_mutex;
std::function<void()> dropped_told;

// A client dropped as too slow, told to a test that waits for it.
void dropped() {
  const std::lock_guard lock(dropped_mutex);
  if (dropped_told) dropped_told();
}

// After a send that could not go on at once: waits until the client takes more. False when the send failed for
// good or the client took nothing within the send time-out.
bool wait_to_send_more(int socket) {
  if (errno == EINTR) return true;
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  pollfd writable{socket, POLLOUT, 0};
  const int timeout_ms = static_cast<int>(send_wait.load());
  for (;;) {
    const int ready = ::poll(&writable, 1, timeout_ms);
    if (ready > 0) return true;
    if (ready == 0) dropped();
    if (ready == 0 || errno != EINTR) return false;
  }
}

}  // namespace

void set_client_waits_for_tests(ClientWaits waits, std::function<void()> told) {
  head_wait = waits.head.count();
  send_wait = waits.send.count();
  const std::lock_guard lock(dropped_mutex);
  dropped_told = std::move(told);
}

std::optional<std::string> receive_request_head(int socket) {
  // One deadline for the whole head: a client that sends a byte now and then cannot hold the thread past it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(head_wait.load());
  std::string head;
  char piece[player::kReceivePiece];
  while (head.size() < player::kHeadLimit) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) {
      dropped();
      return std::nullopt;
    }
    pollfd readable{socket, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready <= 0) continue;
    const ssize_t received = ::recv(socket, piece, sizeof piece, MSG_DONTWAIT);
    if (received < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return std::nullopt;
    }
    if (received == 0) break;
    const std::size_t search_from = head.size() < 3 ? 0 : head.size() - 3;
    head.append(piece, static_cast<std::size_t>(received));
    if (head.find(player::kHeadEnd, search_from) != std::string::npos) break;
  }
  return head;
}

bool limit_send_waits(int socket) {
  // Sends never block; each wait for the client is a poll with the time-out.
  const int flags = ::fcntl(socket, F_GETFL);
  return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool send_text(int socket, std::string_view bytes, bool more_follows) {
  const int flags = MSG_NOSIGNAL | (more_follows ? MSG_MORE : 0);
  while (!bytes.empty()) {
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), flags);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent == 0 || !wait_to_send_more(socket)) {
      return false;
    }
  }
  return true;
}

void SendProgress::took(std::size_t bytes) {
  since_ += bytes;
  if (since_ >= player::kSendPiece) start();
}

void send_file_range(int socket, int file, ByteRange range, SendProgress& progress) {
  if (range.first > static_cast<std::uint64_t>(LLONG_MAX)) return;
  off_t offset = static_cast<off_t>(range.first);
  std::uint64_t remaining = range.last - range.first + 1;
  while (remaining > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, player::kSendPiece));
    // The kernel copies from the file to the socket: the same bytes as a read and a send, without the copy.
    const ssize_t sent = ::sendfile(socket, file, &offset, piece);
    if (sent > 0) {
      remaining -= static_cast<std::uint64_t>(sent);
      progress.took(static_cast<std::size_t>(sent));
    } else if (sent == 0 || !wait_to_send_more(socket)) {
      return;  // the file ended early, the client is gone or stopped reading
    }
  }
}

}  // namespace zd
