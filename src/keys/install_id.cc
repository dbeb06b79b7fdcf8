#include "keys/install_id.h"

#include <fcntl.h>

#include <mutex>
#include <optional>
#include <span>
#include <string_view>

#include "base/file_descriptor.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "util/read_file.h"
#include "util/uuid.h"

namespace zd {
namespace {

constexpr std::size_t kMinimumIdBytes = 8;
// Far beyond any id; a longer file is unusable like an unreadable one.
constexpr std::size_t kMaxIdFileBytes = 4096;

std::mutex install_id_mutex;

std::optional<std::string> usable_id(const std::filesystem::path& file) {
  const auto bytes = read_file_bytes(file, kMaxIdFileBytes, FinalLink::kFollow);
  if (!bytes) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!is_valid_utf8(text)) return std::nullopt;
  const std::string_view trimmed = trim_unicode_space(text);
  if (trimmed.size() < kMinimumIdBytes) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

Result<std::string> install_id(const std::filesystem::path& data_dir) {
  const std::filesystem::path file = data_dir / "install-id.txt";
  const std::lock_guard lock(install_id_mutex);
  if (auto id = usable_id(file)) return std::move(*id);

  std::string id = new_uuid_v4();
  // Not blocking, so that a FIFO in the file's place fails at once instead of waiting for a reader.
  const FileDescriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666));
  if (!out.valid()) return fail(last_system_error_text());
  const Status written = write_all(out.get(), std::span(reinterpret_cast<const std::uint8_t*>(id.data()), id.size()));
  if (!written) return fail(written.error());
  return id;
}

}  // namespace zd
