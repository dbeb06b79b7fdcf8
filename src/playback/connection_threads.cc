#include "playback/connection_threads.h"

#include <sys/socket.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

#include "playback/connection_io.h"
#include "playback/serve_request.h"

namespace zd {

bool ConnectionThreads::serve(FileDescriptor connection) {
  Accepted accepted{std::move(connection), std::chrono::steady_clock::now()};
  std::unique_lock lock(mutex_);
  const auto hand_over = [&] {
    handed_over_.push_back(std::move(accepted));
    handed_.notify_one();
    return true;
  };
  if (static_cast<std::size_t>(waiting_ + dropping_) > handed_over_.size()) return hand_over();
  const auto free = std::ranges::find(slots_, Slot::State::kFree, &Slot::state);
  if (free == slots_.end()) return drop_oldest_head() && hand_over();
  // Taken before the thread starts, so that a drop may already choose it.
  Slot& slot = *free;
  slot = {Slot::State::kReadingHead, accepted.connection.get(), accepted.at};
  lock.unlock();
  try {
    std::thread([this, &slot, connection = std::move(accepted.connection)]() mutable {
      run(slot, std::move(connection));
    }).detach();
    return true;
  } catch (const std::exception&) {
    // The connection went with the thread's closure and is closed. Only this thread drops, so the slot is as it
    // was left.
    lock.lock();
    slot.state = Slot::State::kFree;
    return false;
  }
}

bool ConnectionThreads::drop_oldest_head() {
  Slot* oldest = nullptr;
  for (Slot& slot : slots_) {
    const bool reading_head = slot.state == Slot::State::kReadingHead;
    if (reading_head && (oldest == nullptr || slot.accepted < oldest->accepted)) oldest = &slot;
  }
  if (oldest == nullptr) return false;
  // Its receive sees the end at once; the thread then waits for the connection handed over.
  ::shutdown(oldest->socket, SHUT_RDWR);
  oldest->state = Slot::State::kDropped;
  ++dropping_;
  return true;
}

void ConnectionThreads::run(Slot& slot, FileDescriptor connection) {
  for (;;) {
    const std::optional<std::string> head = receive_request_head(connection.get());
    std::unique_lock lock(mutex_);
    const bool dropped = slot.state == Slot::State::kDropped;
    slot.state = Slot::State::kAnswering;
    lock.unlock();
    if (head && !dropped) {
      try {
        answer_player_request(connection.get(), *head);
      } catch (...) {
        // Out of memory for one request: that connection is dropped, the program goes on.
      }
    }
    connection.reset();
    lock.lock();
    slot.state = Slot::State::kWaiting;
    if (dropped) --dropping_;
    ++waiting_;
    const bool handed = handed_.wait_for(lock, player::kIdleThreadLife, [this] { return !handed_over_.empty(); });
    --waiting_;
    if (!handed) {
      slot.state = Slot::State::kFree;
      return;
    }
    Accepted next = std::move(handed_over_.front());
    handed_over_.pop_front();
    connection = std::move(next.connection);
    slot = {Slot::State::kReadingHead, connection.get(), next.at};
  }
}

}  // namespace zd
