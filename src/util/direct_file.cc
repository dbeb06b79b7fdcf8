/*
 * Writes bytes straight into the target through one open descriptor, optionally syncing it before
 * close. Both public functions share write_in_place and differ only in the flush and the mode.
 */
#include "util/direct_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/file_descriptor.h"
#include "base/file_sync.h"
#include "base/system_error.h"

namespace zd {
namespace {

enum class Flush : bool { kNo, kYes };

Status write_in_place(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, Flush flush,
                      mode_t mode = 0666) {
  // O_TRUNC empties an existing file first, so a failed write leaves it shorter than before. mode
  // applies only when the file is created, less the umask.
  FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!file.valid()) return fail(last_system_error_text());
  if (auto written = write_all(file.get(), bytes); !written) return written;
  if (flush == Flush::kYes) {
    if (auto synced = full_sync(file.get()); !synced) return synced;
  }
  // Some file systems report a failed write only when the file is closed.
  if (::close(file.release()) != 0) return fail(last_system_error_text());
  return {};
}

}  // namespace

Status write_file_directly(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, mode_t mode) {
  return write_in_place(target, bytes, Flush::kNo, mode);
}

Status write_synced(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  return write_in_place(target, bytes, Flush::kYes);
}

}  // namespace zd
