#include "util/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/file_descriptor.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "util/uuid.h"

namespace zd {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kUuidLength = 36;

// The target name of an atomic write's temporary file, ".<name>.<uuid>.tmp"; empty for any other name.
std::string_view target_of_temporary(std::string_view name) {
  const std::size_t tail = 1 + kUuidLength + kTemporarySuffix.size();
  if (name.size() <= 1 + tail || !name.starts_with('.') || !name.ends_with(kTemporarySuffix)) return {};
  const std::string_view uuid = name.substr(name.size() - tail + 1, kUuidLength);
  if (name[name.size() - tail] != '.' || uuid.find_first_not_of("0123456789abcdef-") != std::string_view::npos) {
    return {};
  }
  return name.substr(1, name.size() - 1 - tail);
}

Status replace_file(const std::filesystem::path& target, const std::function<Status(int fd)>& write, mode_t mode,
                    bool flush) {
  namespace fs = std::filesystem;
  if (target.empty() || target == target.root_path()) return fail("The Archive folder is not valid.");
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");

  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return fail(system_error_text(ec));

  const fs::path temporary =
      parent / ("." + target.filename().string() + "." + new_uuid_v4() + std::string(kTemporarySuffix));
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

void remove_interrupted_atomic_writes(const std::filesystem::path& folder,
                                      const std::function<bool(std::string_view name)>& is_target) {
  namespace fs = std::filesystem;
  std::vector<fs::path> left;
  std::error_code error;
  std::error_code ignored;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().native();
    const std::string_view target = target_of_temporary(name);
    if (!target.empty() && is_target(target) && entry->symlink_status(ignored).type() == fs::file_type::regular) {
      left.push_back(entry->path());
    }
  }
  for (const fs::path& file : left) fs::remove(file, ignored);
}

}  // namespace zd
