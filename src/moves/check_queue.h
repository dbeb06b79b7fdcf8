#pragma once

#include <cstddef>
#include <deque>
#include <future>

#include "base/result.h"
#include "moves/moved_original.h"

namespace zd::moves {

// The checks of moved packages, run beside the copying of the next packages on a few threads (one per hardware
// thread, at most 4) and taken back oldest first, so that the first package to fail is the one answered.
// Destroying the queue waits for the checks still running.
class CheckQueue {
 public:
  CheckQueue();

  bool empty() const { return running_.empty(); }
  bool full() const { return running_.size() >= width_; }
  bool oldest_done() const;

  // Starts a check; the queue must not be full.
  void start(DeferredCheck check);
  // Waits for the oldest check and answers it.
  Status take_oldest();

 private:
  std::size_t width_;
  std::deque<std::future<Status>> running_;
};

}  // namespace zd::moves
