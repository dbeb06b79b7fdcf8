/*
 * Opens files for header reads without blocking, and fills buffers by repeated pread, which
 * retries interrupted reads and fails at the file's end or on error.
 */
#include "media/header_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace zd::media {

FileDescriptor open_for_headers(const std::filesystem::path& path) {
  return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

bool read_exact_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t at = offset + done;
    // The first test catches offset plus done wrapping; offsets above off_t's maximum cannot be
    // passed to pread.
    if (at < offset || at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    const ssize_t got = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before the buffer filled.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace zd::media
