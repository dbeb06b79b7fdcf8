/*
 * Makes an anonymous memory file that allows sealing, writes each appended piece through
 * `write_all`, and adds the seals when `seal` is called. The first failure, whether from creating
 * the file or from a write, is kept in `error_`. Every later append is skipped, and `seal` returns
 * that failure instead of a file.
 */
#include "shell/sealed_memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cstdint>
#include <span>

#include "base/file_sync.h"
#include "base/system_error.h"

namespace zd {

SealedMemoryFile::SealedMemoryFile() : file_(::memfd_create("zd-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING)) {
  if (!file_.valid()) error_ = last_system_error_text();
}

void SealedMemoryFile::append(std::string_view bytes) {
  if (!error_.empty()) return;
  const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (auto written = write_all(file_.get(), content); !written) error_ = written.error();
}

Result<FileDescriptor> SealedMemoryFile::seal() && {
  if (!error_.empty()) return fail(std::move(error_));
  // F_SEAL_SEAL is added in the same call, so once this succeeds no further seal can be added or
  // removed.
  if (::fcntl(file_.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    return fail(last_system_error_text());
  }
  return std::move(file_);
}

}  // namespace zd
