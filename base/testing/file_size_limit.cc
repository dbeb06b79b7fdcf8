/*
 * Lowers the soft file size limit for the object's lifetime; on destruction it restores the old
 * soft limit and the old SIGXFSZ handler.
 */
#include "base/testing/file_size_limit.h"

#include <sys/resource.h>

#include <csignal>
#include <stdexcept>

namespace zd::testing {

// SIGXFSZ is ignored first, so a write past the limit fails with an error instead of ending the
// process.
FileSizeLimit::FileSizeLimit(std::uint64_t bytes) : old_handler_(::signal(SIGXFSZ, SIG_IGN)) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  old_soft_limit_ = limit.rlim_cur;
  // Only the soft limit moves; the hard limit read back is kept, so setrlimit fails if bytes
  // exceeds it.
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = old_soft_limit_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, old_handler_);
}

}  // namespace zd::testing
