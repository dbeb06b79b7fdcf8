#pragma once

// A file read back while it is still being written, from the page cache, never past what the writer has
// finished writing.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "proof_format/src/lib/streams.h"

namespace proof_format {

// How far the writer has got: the bytes from the start of the file that it has written.
class WrittenExtent {
 public:
  // `bytes` more were written at the end.
  void grow(std::uint64_t bytes);
  // The file is whole; nothing more will be written.
  void complete();
  // The writing stopped short; a file already whole stays whole.
  void abandon();
  // Waits until more than `offset` bytes are written or the writing ended; the bytes written then, or nothing
  // once the writing was abandoned.
  std::optional<std::uint64_t> wait_beyond(std::uint64_t offset);

 private:
  enum class State { kWriting, kComplete, kAbandoned };

  std::mutex mutex_;
  std::condition_variable grown_;
  std::uint64_t written_ = 0;
  State state_ = State::kWriting;
};

// The file open on `fd` (not owned) from its start, as far as `extent` says it is written; it ends where the
// whole file does, and fails once the writing is abandoned.
class WrittenFileSource : public ByteSource {
 public:
  WrittenFileSource(int fd, WrittenExtent& extent) : fd_(fd), extent_(extent) {}
  Result<std::size_t> read(std::span<std::uint8_t> buffer) override;

 private:
  int fd_;
  WrittenExtent& extent_;
  std::uint64_t offset_ = 0;
};

}  // namespace proof_format
