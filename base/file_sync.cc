/*
 * Wraps write, fsync and syncfs, retrying interrupted writes and fsyncs and turning each failure
 * into the errno text. The folder and file system variants open the path as a directory only to
 * get a descriptor to flush; the handle closes it on return.
 */
#include "base/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_descriptor.h"
#include "base/system_error.h"

namespace zd {

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(last_system_error_text());
    }
    // A short write advances past the bytes written, and the loop writes the rest.
    bytes = bytes.subspan(static_cast<std::size_t>(wrote));
  }
  return {};
}

Status full_sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return fail(last_system_error_text());
  }
  return {};
}

Status sync_folder(const std::filesystem::path& folder) {
  // An empty path stands for the current directory, as for a file named without a folder.
  const FileDescriptor handle(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.valid()) return fail(last_system_error_text());
  return full_sync(handle.get());
}

Status sync_file_system(const std::filesystem::path& inside) {
  const FileDescriptor handle(::open(inside.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.valid()) return fail(last_system_error_text());
  // syncfs flushes the whole file system that holds the directory, not only the directory itself.
  if (::syncfs(handle.get()) != 0) return fail(last_system_error_text());
  return {};
}

}  // namespace zd
