#include "util/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "util/file_descriptor.h"
#include "util/file_sync.h"
#include "util/system_error.h"
#include "util/uuid.h"

namespace zd {

Status write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, mode_t mode) {
  namespace fs = std::filesystem;
  if (target.empty() || target == target.root_path()) return fail("The Archive folder is not valid.");
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");

  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return fail(system_error_text(ec));

  const fs::path temporary = parent / ("." + target.filename().string() + "." + new_uuid_v4() + ".tmp");
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!file.valid()) return fail(last_system_error_text());

  Status written = write_all(file.get(), bytes);
  if (written) written = full_sync(file.get());
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) written = fail(last_system_error_text());
  file.reset();
  if (!written) {
    ::unlink(temporary.c_str());
    return written;
  }
  sync_folder(parent);
  return {};
}

Status write_atomic(const std::filesystem::path& target, std::string_view text) {
  return write_atomic(target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace zd
