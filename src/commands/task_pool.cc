/*
 * Runs submitted tasks on threads that `submit` starts lazily, up to the cap, all sharing one
 * mutex-guarded queue and a count of idle workers. The destructor sets `stopping_`, and workers
 * keep draining the queue until it is empty before they exit.
 */
#include "commands/task_pool.h"

namespace zd {

// A cap of zero becomes one, so submitted tasks always get a thread to run on.
TaskPool::TaskPool(std::size_t max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void TaskPool::submit(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  // A thread starts only when queued tasks outnumber the waiting workers. For example, with 2 idle
  // workers and a third queued task, 3 > 2 starts one more thread while below the cap.
  if (idle_ < queue_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
  wake_.notify_one();
}

void TaskPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    // Only reached when `stopping_` is set and nothing is left, so the joins in the destructor
    // wait for every queued task.
    if (queue_.empty()) return;
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace zd
