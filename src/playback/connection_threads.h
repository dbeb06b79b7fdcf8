#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/file_descriptor.h"
#include "playback/connection_io.h"
#include "playback/player_format.h"

namespace zd {

// The threads that serve connections, one connection per thread at a time and at most 64 at once. A thread that
// has served its connection waits a while for the next one: waking a waiting thread is quick, while a new thread
// on a busy machine may wait milliseconds for its first turn.
class ConnectionThreads {
 public:
  // Hands the connection to a waiting thread, or to a new one while fewer than 64 serve. When all 64 are busy, the
  // oldest connection still sending its request head is dropped and its thread takes this one, or else the one
  // being answered whose client went longest without taking a whole piece: clients that only connect, or read
  // slowly, cannot keep out one that asks. False when no thread could be started, and the connection is then
  // closed.
  bool serve(FileDescriptor connection);

 private:
  // A connection as it was accepted: the oldest gives way first.
  struct Accepted {
    FileDescriptor connection;
    std::chrono::steady_clock::time_point at;
  };
  // What one thread does. Its thread closes the descriptor only under the lock once the slot is kWaiting, so a drop
  // never reaches another connection's descriptor.
  struct Slot {
    enum class State { kFree, kReadingHead, kAnswering, kDropped, kWaiting };
    State state = State::kFree;
    int socket = -1;
    std::chrono::steady_clock::time_point accepted{};
    SendProgress progress;
    void take(int connection, std::chrono::steady_clock::time_point at) {
      state = State::kReadingHead;
      socket = connection;
      accepted = at;
    }
  };

  void run(Slot& slot, FileDescriptor connection);
  // Under the lock: ends the oldest head's wait, or else the answer whose client went longest without taking a
  // whole piece; false when there is neither.
  bool drop_oldest_head();
  bool drop_slowest_reader();
  void drop(Slot& slot);

  std::mutex mutex_;
  std::condition_variable handed_;
  std::deque<Accepted> handed_over_;  // taken by waiting threads in turn
  std::array<Slot, player::kMaxConnections> slots_{};
  int waiting_ = 0;
  int dropping_ = 0;  // threads whose connection was dropped, soon waiting again
};

}  // namespace zd
