/*
 * Checks run as std::async futures kept in start order; callers test full before start and
 * take_oldest to drain, while oldest_done polls without blocking.
 */
#include "moves/check_queue.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace zd::moves {
namespace {

constexpr std::size_t kMostChecksAtOnce = 4;

}  // namespace

CheckQueue::CheckQueue()
    : width_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostChecksAtOnce)) {}

bool CheckQueue::oldest_done() const {
  // Needs a running check.
  return running_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void CheckQueue::start(DeferredCheck check) { running_.push_back(std::async(std::launch::async, std::move(check))); }

Status CheckQueue::take_oldest() {
  Status status = running_.front().get();
  running_.pop_front();
  return status;
}

}  // namespace zd::moves
