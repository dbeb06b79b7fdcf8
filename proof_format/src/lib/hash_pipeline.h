#pragma once

#include <cstdint>
#include <span>

#include "base/buffer_pipeline.h"
#include "proof_format/src/lib/crypto.h"

namespace proof_format {

// Blocks handed ahead of the hasher; enough to keep both threads busy.
inline constexpr std::size_t kPipelineDepth = 4;

// SHA-256 of a stream of blocks, computed on a thread of its own while the caller reads and ciphers the
// next blocks. Blocks are hashed in the order they are handed over.
class HashPipeline {
 public:
  HashPipeline(std::size_t buffer_bytes, std::size_t buffer_count)
      : pipeline_(buffer_bytes, buffer_count, [this](std::span<const std::uint8_t> block) {
          sha_.update(block);
          return Status();
        }) {}

  // The buffer for the next block; it stays readable by the caller after hash() until the next call here.
  std::span<std::uint8_t> next_buffer() { return pipeline_.next_buffer(); }
  // Hashes the first `length` bytes of the buffer from the last next_buffer() call.
  void hash(std::size_t length) { pipeline_.queue(length); }
  // Waits for every block handed over and answers the digest.
  Sha256Digest finish() {
    (void)pipeline_.finish();
    return sha_.finish();
  }

 private:
  Sha256 sha_;
  zd::BufferPipeline pipeline_;  // after sha_, which its worker uses
};

}  // namespace proof_format
