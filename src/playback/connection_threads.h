#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/file_descriptor.h"
#include "playback/player_format.h"

namespace zd {

// The threads that serve connections, one connection per thread at a time and at most 64 at once. A thread that
// has served its connection waits a while for the next one: waking a waiting thread is quick, while a new thread
// on a busy machine may wait milliseconds for its first turn.
class ConnectionThreads {
 public:
  // Hands the connection to a waiting thread, or to a new one while fewer than 64 serve. When all 64 are busy, the
  // oldest connection still sending its request head is dropped and its thread takes this one: clients that only
  // connect cannot keep out one that asks. False when every thread is answering or no thread could be started,
  // and the connection is then closed.
  bool serve(FileDescriptor connection);

 private:
  // A connection as it was accepted: the oldest gives way first.
  struct Accepted {
    FileDescriptor connection;
    std::chrono::steady_clock::time_point at;
  };
  // What one thread does. Its thread keeps the descriptor open until the slot leaves kReadingHead, so a drop never
  // reaches another connection's descriptor.
  struct Slot {
    enum class State { kFree, kReadingHead, kAnswering, kDropped, kWaiting };
    State state = State::kFree;
    int socket = -1;
    std::chrono::steady_clock::time_point accepted{};
  };

  void run(Slot& slot, FileDescriptor connection);
  // Under the lock: ends the wait for the oldest head; false when no connection is still sending one.
  bool drop_oldest_head();

  std::mutex mutex_;
  std::condition_variable handed_;
  std::deque<Accepted> handed_over_;  // taken by waiting threads in turn
  std::array<Slot, player::kMaxConnections> slots_{};
  int waiting_ = 0;
  int dropping_ = 0;  // threads whose connection was dropped, soon waiting again
};

}  // namespace zd
