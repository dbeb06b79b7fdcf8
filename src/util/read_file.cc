#include "util/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/file_descriptor.h"
#include "base/system_error.h"
#include "base/utf8.h"

namespace zd {
namespace {

// Reads the file into `out` (which grows as needed): one read of the size the file has now, then on until the end
// in case it grew meanwhile.
template <class Buffer>
Status read_whole(const std::filesystem::path& path, Buffer& out) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return fail(last_system_error_text());
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(last_system_error_text());
  const std::size_t capacity = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) + 1 : 64 * 1024;
  std::size_t length = 0;
  for (;;) {
    if (length == out.size()) out.resize(std::max(capacity, 2 * out.size()));
    const ssize_t got = ::read(file.get(), out.data() + length, out.size() - length);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(last_system_error_text());
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  out.resize(length);
  return {};
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  if (auto read = read_whole(path, bytes); !read) return fail(std::move(read.error()));
  return bytes;
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  std::string text;
  if (auto read = read_whole(path, text); !read) return fail(std::move(read.error()));
  if (!is_valid_utf8(text)) return fail(std::string(kNotUtf8Text));
  return text;
}

}  // namespace zd
