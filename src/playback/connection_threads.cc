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
  if (free == slots_.end()) return (drop_oldest_head() || drop_slowest_reader()) && hand_over();
  // Taken before the thread starts, so that a drop may already choose it.
  Slot& slot = *free;
  slot.take(accepted.connection.get(), accepted.at);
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
  drop(*oldest);
  return true;
}

bool ConnectionThreads::drop_slowest_reader() {
  Slot* slowest = nullptr;
  for (Slot& slot : slots_) {
    const bool answering = slot.state == Slot::State::kAnswering;
    if (answering && (slowest == nullptr || slot.progress.last() < slowest->progress.last())) slowest = &slot;
  }
  if (slowest == nullptr) return false;
  drop(*slowest);
  return true;
}

void ConnectionThreads::drop(Slot& slot) {
  // Its receive or send sees the end at once; the thread then waits for the connection handed over.
  ::shutdown(slot.socket, SHUT_RDWR);
  slot.state = Slot::State::kDropped;
  ++dropping_;
}

void ConnectionThreads::run(Slot& slot, FileDescriptor connection) {
  for (;;) {
    const std::optional<std::string> head = receive_request_head(connection.get());
    std::unique_lock lock(mutex_);
    const bool answer = head && slot.state != Slot::State::kDropped;
    if (answer) {
      slot.state = Slot::State::kAnswering;
      slot.progress.start();
    }
    lock.unlock();
    if (answer) {
      try {
        answer_player_request(connection.get(), *head, slot.progress);
      } catch (...) {
        // Out of memory for one request: that connection is dropped, the program goes on.
      }
    }
    lock.lock();
    if (slot.state == Slot::State::kDropped) --dropping_;
    slot.state = Slot::State::kWaiting;
    connection.reset();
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
    slot.take(connection.get(), next.at);
  }
}

}  // namespace zd
