/*
 * Runs a ring of fixed-size buffers between the calling thread and a worker thread. The caller
 * takes a buffer with next_buffer() and queues it with queue(); the worker pops queued blocks in
 * order and passes each to the consumer. Queued and consumed counters under one mutex let
 * next_buffer() wait until a buffer's previous block is consumed, and let finish() wait for all
 * blocks. The first consumer failure is kept in status_; later blocks are counted as consumed
 * without reaching the consumer.
 */
#include "base/buffer_pipeline.h"

namespace zd {

BufferPipeline::BufferPipeline(std::size_t buffer_bytes, std::size_t buffer_count, Consumer consume)
    : consume_(std::move(consume)),
      buffer_bytes_(buffer_bytes),
      buffer_count_(buffer_count),
      buffers_(buffer_bytes * buffer_count),
      worker_([this] { run(); }) {}

BufferPipeline::~BufferPipeline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_one();
  worker_.join();
}

std::span<std::uint8_t> BufferPipeline::next_buffer() {
  // The buffer last held the block handed out buffer_count_ times ago; wait until that one is consumed
  // (or until nothing queued is left, should the caller have dropped a buffer without queueing it).
  if (handed_out_ >= buffer_count_) {
    // For example, with 2 buffers the fourth hand-out (handed_out_ = 3) reuses the buffer of the
    // second block, so it waits until 3 - 2 + 1 = 2 blocks are consumed.
    const std::uint64_t needed = handed_out_ - buffer_count_ + 1;
    std::unique_lock lock(mutex_);
    consumed_.wait(lock, [&] { return consumed_count_ >= needed || consumed_count_ == queued_count_; });
  }
  return buffer(handed_out_++);
}

void BufferPipeline::queue(std::size_t length) {
  // Expects a preceding next_buffer() call: handed_out_ - 1 is the block that call handed out, so
  // the span it queues is that buffer.
  const auto filled = buffer(handed_out_ - 1);
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(filled.data(), length);
    ++queued_count_;
  }
  queued_.notify_one();
}

Status BufferPipeline::status() {
  std::lock_guard lock(mutex_);
  return status_;
}

Status BufferPipeline::finish() {
  std::unique_lock lock(mutex_);
  consumed_.wait(lock, [&] { return consumed_count_ == queued_count_; });
  return status_;
}

void BufferPipeline::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    // Stopping wins over a non-empty queue, so blocks still queued are never consumed.
    if (stopping_) return;
    const auto block = queue_.front();
    queue_.pop_front();
    const bool failed = !status_;
    lock.unlock();
    // The lock is released around the consumer so that the caller can queue and check status
    // meanwhile. After a failure, each block is skipped with an empty success.
    Status consumed = failed ? Status() : consume_(block);
    lock.lock();
    // Keeps only the first failure; the empty successes of skipped blocks change nothing.
    if (!consumed && status_) status_ = std::move(consumed);
    ++consumed_count_;
    // notify_all, because both next_buffer() and finish() wait on this variable.
    consumed_.notify_all();
  }
}

}  // namespace zd
