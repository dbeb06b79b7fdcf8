#pragma once

#include <mutex>

namespace zd {

// A value behind a lock that a failed holder poisons: once an action threw while holding it, the exception goes
// on and from then on no action runs, so later takers learn that the value can no longer be trusted.
template <class T>
class Poisonable {
 public:
  // Runs `action` on the value while holding the lock and answers true; false, without running it, once poisoned.
  template <class Action>
  bool with(Action&& action) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return false;
    try {
      action(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
    return true;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

}  // namespace zd
