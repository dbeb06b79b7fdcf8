#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/file_descriptor.h"

namespace zd {

// The threads that serve connections, one connection per thread at a time and at most 64 at once. A thread that
// has served its connection waits a while for the next one: waking a waiting thread is quick, while a new thread
// on a busy machine may wait milliseconds for its first turn.
class ConnectionThreads {
 public:
  // Hands the connection to a waiting thread, or to a new one while fewer than 64 serve; false when every
  // thread is busy or no thread could be started, and the connection is then closed.
  bool serve(FileDescriptor connection);

 private:
  void run(FileDescriptor connection);

  std::mutex mutex_;
  std::condition_variable handed_;
  std::deque<FileDescriptor> handed_over_;  // taken by waiting threads in turn
  int threads_ = 0;
  int waiting_ = 0;
};

}  // namespace zd
