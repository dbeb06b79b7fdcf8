#pragma once

// Where the reader takes a proof file's bytes from and where it puts the decrypted media.

#include <cstdint>
#include <span>
#include <vector>

#include "proof_format/src/lib/result.h"

namespace proof_format {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to buffer.size() bytes; 0 only at the end.
  virtual Result<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
};

// Reads until `buffer` is full or the source ends; answers the bytes read.
Result<std::size_t> read_exactly(ByteSource& source, std::span<std::uint8_t> buffer);

// An open file, not owned. With a buffer of 0 bytes every read asks the system for exactly what is
// still missing; otherwise small reads are served from the buffer and large ones go straight to the caller.
class FileSource : public ByteSource {
 public:
  FileSource(int fd, std::size_t buffer_bytes) : fd_(fd), buffer_(buffer_bytes) {}
  Result<std::size_t> read(std::span<std::uint8_t> buffer) override;

 private:
  int fd_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Receives the media chunks of a proof file in order, each whole.
class MediaSink {
 public:
  virtual ~MediaSink() = default;
  virtual Status write(std::span<const std::uint8_t> bytes) = 0;
};

// An open file, not owned.
class FileSink : public MediaSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  Status write(std::span<const std::uint8_t> bytes) override;

 private:
  int fd_;
};

}  // namespace proof_format
