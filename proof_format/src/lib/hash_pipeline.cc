/*
 * Hashes blocks on a worker thread while the caller fills the next buffers from a fixed ring. The
 * caller alternates next_buffer() and hash(length). The worker takes queued spans in order, feeds
 * them to one Sha256 outside the lock and counts them, and finish() waits until that count reaches
 * the queued count. The queue and counters are shared under one mutex, with queued_ waking the
 * worker and hashed_ waking the caller.
 */
#include "proof_format/src/lib/hash_pipeline.h"

namespace proof_format {

HashPipeline::HashPipeline(std::size_t buffer_bytes, std::size_t buffer_count)
    : buffers_(buffer_count, std::vector<std::uint8_t>(buffer_bytes)), worker_([this] { run(); }) {}

HashPipeline::~HashPipeline() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set under the lock so run() cannot miss it between its check and its wait.
    // Blocks still queued when it is seen are not hashed.
    stopping_ = true;
  }
  queued_.notify_one();
  worker_.join();
}

std::span<std::uint8_t> HashPipeline::next_buffer() {
  // The buffer held the chunk queued buffers_.size() hand-outs ago; wait until that one is hashed.
  if (handed_out_ >= buffers_.size()) {
    // Slot i is reused every buffers_.size() hand-outs. With 4 buffers, the 5th hand-out needs
    // needed = 4 - 4 + 1 = 1 block hashed, or none left outstanding.
    const std::uint64_t needed = handed_out_ - buffers_.size() + 1;
    std::unique_lock lock(mutex_);
    hashed_.wait(lock, [&] { return hashed_count_ >= needed || hashed_count_ == queued_count_; });
  }
  return buffers_[handed_out_++ % buffers_.size()];
}

void HashPipeline::hash(std::size_t length) {
  // Only valid after next_buffer(): it queues the buffer handed out most recently.
  const auto& buffer = buffers_[(handed_out_ - 1) % buffers_.size()];
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(buffer.data(), length);
    ++queued_count_;
  }
  queued_.notify_one();
}

Sha256Digest HashPipeline::finish() {
  std::unique_lock lock(mutex_);
  hashed_.wait(lock, [&] { return hashed_count_ == queued_count_; });
  return sha_.finish();
}

void HashPipeline::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const auto chunk = queue_.front();
    queue_.pop_front();
    lock.unlock();
    // Hashing outside the lock lets the caller queue and wait meanwhile. The span stays valid
    // because next_buffer() only reuses a buffer once its block has been counted.
    sha_.update(chunk);
    lock.lock();
    ++hashed_count_;
    hashed_.notify_all();
  }
}

}  // namespace proof_format
