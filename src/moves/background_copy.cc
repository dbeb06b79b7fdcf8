/*
 * Runs the copy on its own thread, whose Held sink queues each event under the mutex and wakes the
 * waiter; finish, on the caller's thread, passes queued events on outside the lock and answers the
 * stored status once the queue is empty and the result set.
 */
#include "moves/background_copy.h"

namespace zd::moves {

BackgroundCopy::BackgroundCopy(Copy copy)
    : thread_([this, copy = std::move(copy)] {
        Status status = copy(events_);
        std::lock_guard lock(mutex_);
        result_ = std::move(status);
        changed_.notify_one();
      }) {}

void BackgroundCopy::Held::emit(std::string_view name, std::string payload_json) {
  std::lock_guard lock(owner_.mutex_);
  owner_.held_.emplace_back(name, std::move(payload_json));
  owner_.changed_.notify_one();
}

Status BackgroundCopy::finish(EventSink* events) {
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !held_.empty() || result_; });
    // The result is answered only with the queue empty, so every event emitted before the copy
    // ended is passed on first.
    if (held_.empty()) return *result_;
    auto taken = std::move(held_);
    held_.clear();
    lock.unlock();
    if (events == nullptr) continue;
    for (auto& [name, payload] : taken) events->emit(name, std::move(payload));
  }
}

}  // namespace zd::moves
