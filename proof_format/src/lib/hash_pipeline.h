#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "proof_format/src/lib/crypto.h"

namespace proof_format {

// SHA-256 of a stream of chunks, computed on a thread of its own so that hashing overlaps the caller's
// reading and ciphering. The pipeline owns a ring of chunk buffers; a buffer is handed out again only after
// the hasher is done with the chunk it held, and chunks are hashed in the order they are handed over.
class HashPipeline {
 public:
  HashPipeline(std::size_t buffer_bytes, std::size_t buffer_count);
  ~HashPipeline();
  HashPipeline(const HashPipeline&) = delete;
  HashPipeline& operator=(const HashPipeline&) = delete;

  // The buffer for the next chunk. It stays readable by the caller after hash() until the next call here.
  std::span<std::uint8_t> next_buffer();
  // Queues the first `length` bytes of the buffer from the last next_buffer() call.
  void hash(std::size_t length);
  // Waits for every queued chunk and answers the digest.
  Sha256Digest finish();

 private:
  void run();

  std::vector<std::vector<std::uint8_t>> buffers_;
  std::uint64_t handed_out_ = 0;  // buffers given by next_buffer()
  Sha256 sha_;

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable hashed_;
  std::deque<std::span<const std::uint8_t>> queue_;
  std::uint64_t queued_count_ = 0;
  std::uint64_t hashed_count_ = 0;
  bool stopping_ = false;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace proof_format
