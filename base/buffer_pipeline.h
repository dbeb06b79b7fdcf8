#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "base/huge_pages.h"
#include "base/result.h"

namespace zd {

// A ring of buffers passed from the calling thread to a worker thread of its own, which consumes them in the
// order they were queued, so that filling the next buffers overlaps consuming the earlier ones. A buffer is
// handed out again only after the worker is done with it.
class BufferPipeline {
 public:
  using Consumer = std::function<Status(std::span<const std::uint8_t>)>;

  // `buffer_count` is at least 2.
  BufferPipeline(std::size_t buffer_bytes, std::size_t buffer_count, Consumer consume);
  // Stops the worker; what it has not consumed yet is dropped.
  ~BufferPipeline();
  BufferPipeline(const BufferPipeline&) = delete;
  BufferPipeline& operator=(const BufferPipeline&) = delete;

  // The buffer to fill next. It stays the caller's to read after queue(), until the next call here.
  std::span<std::uint8_t> next_buffer();
  // Queues the first `length` bytes of the buffer from the last next_buffer() call.
  void queue(std::size_t length);
  // The consumer's first failure so far; after one it consumes nothing more.
  Status status();
  // Waits until everything queued has been consumed; the consumer's first failure.
  Status finish();

 private:
  // The buffer of the block handed out as the `handed_out`th.
  std::span<std::uint8_t> buffer(std::uint64_t handed_out) const {
    return buffers_.bytes().subspan((handed_out % buffer_count_) * buffer_bytes_, buffer_bytes_);
  }
  void run();

  Consumer consume_;
  std::size_t buffer_bytes_;
  std::size_t buffer_count_;
  HugePageBuffer buffers_;  // the ring's buffers one after the other
  std::uint64_t handed_out_ = 0;

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable consumed_;
  std::deque<std::span<const std::uint8_t>> queue_;
  std::uint64_t queued_count_ = 0;
  std::uint64_t consumed_count_ = 0;
  Status status_;
  bool stopping_ = false;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace zd
