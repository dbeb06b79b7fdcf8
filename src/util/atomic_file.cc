#include "util/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/file_descriptor.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "util/uuid.h"

namespace zd {
namespace {

Status replace_file(const std::filesystem::path& target, const std::function<Status(int fd)>& write, mode_t mode,
                    bool flush) {
  namespace fs = std::filesystem;
  if (target.empty() || target == target.root_path()) return fail("The Archive folder is not valid.");
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");

  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return fail(system_error_text(ec));

  const fs::path temporary = parent / ("." + target.filename().string() + "." + new_uuid_v4() + ".tmp");
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!file.valid()) return fail(last_system_error_text());

  Status written = write(file.get());
  if (written && flush) written = full_sync(file.get());
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) written = fail(last_system_error_text());
  file.reset();
  if (!written) {
    ::unlink(temporary.c_str());
    return written;
  }
  if (flush) (void)sync_folder(parent);  // the rename is done; a folder that cannot be flushed does not undo it
  return {};
}

}  // namespace

Status write_atomic_from(const std::filesystem::path& target, const std::function<Status(int fd)>& write,
                         mode_t mode) {
  return replace_file(target, write, mode, true);
}

Status write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, mode_t mode) {
  return write_atomic_from(target, [bytes](int fd) { return write_all(fd, bytes); }, mode);
}

Status write_atomic_unflushed(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                              mode_t mode) {
  return replace_file(target, [bytes](int fd) { return write_all(fd, bytes); }, mode, false);
}

Status write_atomic(const std::filesystem::path& target, std::string_view text) {
  return write_atomic(target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace zd
