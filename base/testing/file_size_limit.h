#pragma once

#include <cstdint>

namespace zd::testing {

// While it lives, writing a file past `bytes` fails with EFBIG ("File too large"), even for root, instead of
// raising SIGXFSZ: a real write failure for tests of what a failed write leaves behind.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  std::uint64_t old_soft_limit_;
  void (*old_handler_)(int);
};

}  // namespace zd::testing
