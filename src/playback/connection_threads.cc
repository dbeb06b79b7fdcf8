#include "playback/connection_threads.h"

#include <thread>

#include "playback/player_format.h"
#include "playback/serve_request.h"

namespace zd {

bool ConnectionThreads::serve(FileDescriptor connection) {
  std::unique_lock lock(mutex_);
  if (static_cast<std::size_t>(waiting_) > handed_over_.size()) {
    handed_over_.push_back(std::move(connection));
    handed_.notify_one();
    return true;
  }
  if (threads_ >= player::kMaxConnections) return false;
  ++threads_;
  lock.unlock();
  try {
    std::thread([this, connection = std::move(connection)]() mutable { run(std::move(connection)); }).detach();
    return true;
  } catch (const std::exception&) {
    // The connection went with the thread's closure and is closed.
    lock.lock();
    --threads_;
    return false;
  }
}

void ConnectionThreads::run(FileDescriptor connection) {
  for (;;) {
    try {
      serve_player_request(std::move(connection));
    } catch (...) {
      // Out of memory for one request: that connection is dropped, the program goes on.
    }
    std::unique_lock lock(mutex_);
    ++waiting_;
    const bool handed = handed_.wait_for(lock, player::kIdleThreadLife, [this] { return !handed_over_.empty(); });
    --waiting_;
    if (!handed) {
      --threads_;
      return;
    }
    connection = std::move(handed_over_.front());
    handed_over_.pop_front();
  }
}

}  // namespace zd
