/*
 * Finds where two files stop agreeing by reading both in 1 MiB blocks at the same offsets with
 * pread. Because pread takes an explicit offset, the suspect descriptor's current position,
 * wherever an earlier read left it, does not matter. Only the original is opened here; the suspect
 * descriptor stays the caller's.
 */
#include "compare/first_difference.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/file_descriptor.h"
#include "base/system_error.h"

namespace zd {
namespace {

constexpr std::size_t kBlockBytes = 1024 * 1024;

Result<FileDescriptor> open_for_reading(const std::filesystem::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return fail(last_system_error_text());
  ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return file;
}

// The block at `offset`: full unless the file ends inside it, so that both files' blocks start at the same offset.
Result<std::size_t> read_block(int fd, std::uint64_t offset, std::vector<char>& buffer) {
  // A short read is not the end: pread is repeated until the buffer is full or it returns 0. With
  // a 2.5 MiB file, the block at offset 2 MiB holds 512 KiB.
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = ::pread(fd, buffer.data() + filled, buffer.size() - filled, static_cast<off_t>(offset + filled));
    if (got < 0) {
      // An interrupted read is retried at the same offset.
      if (errno == EINTR) continue;
      return fail(last_system_error_text());
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

}  // namespace

Result<std::optional<std::uint64_t>> first_difference(const std::filesystem::path& original, int suspect) {
  const auto original_file = open_for_reading(original);
  if (!original_file) return fail(original_file.error());
  ::posix_fadvise(suspect, 0, 0, POSIX_FADV_SEQUENTIAL);

  std::vector<char> original_block(kBlockBytes);
  std::vector<char> suspect_block(kBlockBytes);
  std::uint64_t offset = 0;
  for (;;) {
    const auto a = read_block(original_file->get(), offset, original_block);
    if (!a) return fail(a.error());
    const auto b = read_block(suspect, offset, suspect_block);
    if (!b) return fail(b.error());
    // Only the bytes both blocks hold are compared; a difference in block length is handled after.
    const std::size_t common = std::min(*a, *b);
    if (std::memcmp(original_block.data(), suspect_block.data(), common) != 0) {
      const auto differing = std::ranges::mismatch(original_block.begin(), original_block.begin() + common,
                                                   suspect_block.begin(), suspect_block.begin() + common);
      // With offset 1048576 and the first mismatch at index 10, the answer is 1048586.
      return offset + static_cast<std::uint64_t>(differing.in1 - original_block.begin());
    }
    // Equal so far but one block is shorter: that file ended, so its length, offset + common, is
    // the answer.
    if (*a != *b) return offset + common;
    // Both files ended at the same offset with no difference.
    if (*a == 0) return std::nullopt;
    offset += *a;
  }
}

}  // namespace zd
