#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zd {

// A pool of threads that grows on demand up to `max_threads`: a task never waits while a thread could be
// started for it, so a task that blocks (a dialog, a lock, the disk) holds up only its own thread.
class TaskPool {
 public:
  explicit TaskPool(std::size_t max_threads);
  // Runs the tasks already queued, then joins every thread.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void submit(std::function<void()> task);

 private:
  void work();

  const std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace zd
