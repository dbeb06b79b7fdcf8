/*
 * POSIX file helpers: open with close-on-exec, reads that retry on EINTR, a rename that then syncs
 * the destination folder, and naming and cleanup for hidden temporary files beside a destination.
 * Errors become fail() results carrying the system error text.
 */
#include "proof_format/src/lib/io.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/hex.h"
#include "proof_format/src/lib/crypto.h"

namespace proof_format {

Result<zd::FileDescriptor> open_file(const std::filesystem::path& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(zd::last_system_error_text());
  return zd::FileDescriptor(fd);
}

Result<std::size_t> read_some(int fd, std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    // A result of 0 means end of file, and one call may return fewer bytes than asked, so callers
    // loop until they have enough.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return fail(zd::last_system_error_text());
  }
}

Result<std::size_t> read_some_at(int fd, std::span<std::uint8_t> buffer, std::uint64_t offset) {
  for (;;) {
    // pread reads at the given offset and leaves the descriptor's file position unchanged.
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return fail(zd::last_system_error_text());
  }
}

Status rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return fail(zd::last_system_error_text());
  (void)zd::sync_folder(to.parent_path());
  return {};
}

Result<std::filesystem::path> hidden_temporary_path(const std::filesystem::path& destination) {
  std::array<std::uint8_t, 8> random{};
  if (auto filled = fill_random(random); !filled) return fail(filled.error());
  std::string name = destination.filename().string();
  if (name.empty()) name = "proof.qvrproof";
  // For example, out/a.qvrproof becomes out/.a.qvrproof.<16 hex digits>.partial: the leading dot
  // hides it, and the 8 random bytes give the digits.
  return destination.parent_path() / ("." + name + "." + zd::to_hex(random) + ".partial");
}

TemporaryFile::~TemporaryFile() {
  // The descriptor is closed before the unlink, and the file is removed unless keep_ was set.
  fd_.reset();
  if (!keep_) ::unlink(path_.c_str());
}

}  // namespace proof_format
