/*
 * Opens read-only stdio streams for pictures, either a regular file found by path (refusing a
 * final symbolic link when asked) or an in-memory stream over bytes.
 */
#include "thumbnail/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "base/file_descriptor.h"

namespace zd {

FileStream open_regular_file(const std::filesystem::path& path, Links links) {
  // O_NONBLOCK stops the open of a FIFO from waiting for a writer before fstat rejects it.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::kRefuse ? O_NOFOLLOW : 0);
  FileDescriptor file(::open(path.c_str(), flags));
  struct stat status {};
  if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  FileStream stream(::fdopen(file.get(), "rb"));
  // The descriptor is handed over only when fdopen succeeds; otherwise FileDescriptor closes it.
  if (stream != nullptr) file.release();
  return stream;
}

FileStream stream_of(std::span<const std::uint8_t> bytes) {
  // Empty input gives no stream.
  if (bytes.empty()) return nullptr;
  return FileStream(::fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb"));
}

}  // namespace zd
