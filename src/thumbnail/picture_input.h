#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace zd {

// Past this time a reader stops and fails.
using Deadline = std::chrono::steady_clock::time_point;
using PictureClock = std::function<Deadline()>;

// Where a decoder takes a picture's bytes from. Every read checks the deadline and the byte limits, so that a
// decoder that passes over data it never draws (skipped chunks, markers, extensions, clear codes) stops there too.
class PictureInput {
 public:
  // The clock is the steady clock unless a test gives one of its own.
  PictureInput(std::FILE* file, Deadline deadline, PictureClock clock = {});

  // Up to `bytes` into `into`: fewer at the end of the file, none once the input stopped.
  std::size_t read(void* into, std::size_t bytes);
  // Checks the clock: true once the deadline passed, and from then on.
  bool late();
  // The deadline passed or a limit was reached: whatever the decoder made of it is refused.
  bool stopped() const { return stopped_; }

  // From here on at most `bytes` more are read, never past the picture's limit. Until the first call, the bytes
  // before the first image data are limited.
  void read_at_most(std::uint64_t bytes);

  std::uint64_t bytes_read() const { return bytes_read_; }
  std::FILE* file() const { return file_; }

 private:
  std::FILE* file_;
  Deadline deadline_;
  PictureClock clock_;
  std::uint64_t limit_;
  std::uint64_t bytes_read_ = 0;
  bool stopped_ = false;
};

}  // namespace zd
