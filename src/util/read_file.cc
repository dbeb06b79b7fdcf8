#include "util/read_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/file_descriptor.h"
#include "base/huge_pages.h"
#include "base/system_error.h"
#include "base/utf8.h"

namespace zd {
namespace {

// Reads until `size` bytes are in or the file ends; how many.
Result<std::size_t> read_up_to(int fd, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, data + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(last_system_error_text());
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Reads into bytes [from, to) of `out`, keeping the first `from`, and cuts `out` at the end of what came.
// The new room is filled by the read alone, never cleared first: a catalogue is a hundred megabytes.
Result<std::size_t> read_into(int fd, std::string& out, std::size_t from, std::size_t to) {
  Result<std::size_t> got = 0;
  out.resize_and_overwrite(to, [&](char* data, std::size_t) {
    advise_huge_pages(data + from, to - from);
    got = read_up_to(fd, data + from, to - from);
    return from + (got ? *got : 0);
  });
  return got;
}

Result<std::size_t> read_into(int fd, std::vector<std::uint8_t>& out, std::size_t from, std::size_t to) {
  out.resize(to);
  auto got = read_up_to(fd, reinterpret_cast<char*>(out.data() + from), to - from);
  out.resize(from + (got ? *got : 0));
  return got;
}

// Reads an open regular file of at most `max_bytes` into `out`: one read of the size the file has now, then on until
// the end in case it grew meanwhile.
template <class Buffer>
Status read_open_regular_file(int fd, std::size_t max_bytes, Buffer& out) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return fail(last_system_error_text());
  if (S_ISDIR(status.st_mode)) return fail(system_error_text(EISDIR));
  if (!S_ISREG(status.st_mode)) return fail(system_error_text(EINVAL));
  if (static_cast<std::uint64_t>(status.st_size) > max_bytes) return fail(system_error_text(EFBIG));

  // The file may grow after fstat: a byte beyond the bound tells.
  std::size_t room = static_cast<std::size_t>(status.st_size) + 1;
  std::size_t size = 0;
  while (true) {
    auto got = read_into(fd, out, size, room);
    if (!got) return fail(std::move(got.error()));
    size += *got;
    if (size < room || size > max_bytes) break;
    room = std::min(max_bytes + 1, 2 * room);
  }
  if (size > max_bytes) return fail(system_error_text(EFBIG));
  return {};
}

template <class Buffer>
Status read_regular_file(const std::filesystem::path& path, std::size_t max_bytes, FinalLink link, Buffer& out) {
  const auto file = open_regular_file(path, link);
  if (!file) return fail(file.error());
  return read_open_regular_file(file->get(), max_bytes, out);
}

}  // namespace

Result<FileDescriptor> open_regular_file(const std::filesystem::path& path, FinalLink link) {
  // Not blocking, so that opening a FIFO returns at once; it changes nothing for a regular file.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (link == FinalLink::kRefuse ? O_NOFOLLOW : 0);
  FileDescriptor file(::open(path.c_str(), flags));
  if (!file.valid()) return fail(last_system_error_text());
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return fail(last_system_error_text());
  if (S_ISDIR(status.st_mode)) return fail(system_error_text(EISDIR));
  if (!S_ISREG(status.st_mode)) return fail(system_error_text(EINVAL));
  return file;
}

Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::size_t max_bytes,
                                                  FinalLink link) {
  std::vector<std::uint8_t> bytes;
  if (auto read = read_regular_file(path, max_bytes, link, bytes); !read) return fail(std::move(read.error()));
  return bytes;
}

Result<std::vector<std::uint8_t>> read_open_file_bytes(int fd, std::size_t max_bytes) {
  std::vector<std::uint8_t> bytes;
  if (auto read = read_open_regular_file(fd, max_bytes, bytes); !read) return fail(std::move(read.error()));
  return bytes;
}

Result<std::string> read_text_file(const std::filesystem::path& path, std::size_t max_bytes, FinalLink link) {
  std::string text;
  if (auto read = read_regular_file(path, max_bytes, link, text); !read) return fail(std::move(read.error()));
  if (!is_valid_utf8(text)) return fail(std::string(kNotUtf8Text));
  return text;
}

}  // namespace zd
