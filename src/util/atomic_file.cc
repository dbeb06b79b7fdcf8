/*
 * Replaces a file by writing a hidden, uniquely named temporary sibling, optionally syncing it,
 * and renaming it over the target, so readers see only old or new content. Path-based entry points
 * open the parent folder and hand over to the descriptor-based replacement, always syncing.
 * Cleanup recognises leftover temporaries by their name pattern and removes the plain files whose
 * target a caller accepts.
 */
#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/file_descriptor.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "util/folder_names.h"
#include "util/uuid.h"

namespace zd {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kUuidLength = 36;

// The target name of an atomic write's temporary file, ".<name>.<uuid>.tmp"; empty for any other name.
std::string_view target_of_temporary(std::string_view name) {
  // tail is the dot, UUID and suffix: 1 + 36 + 4 = 41. For ".b.jpg." plus a UUID plus ".tmp", size
  // 47, the dot sits at index 6 and the target is the 5 characters "b.jpg".
  const std::size_t tail = 1 + kUuidLength + kTemporarySuffix.size();
  // A name must exceed 42 characters, so the target is never empty.
  if (name.size() <= 1 + tail || !name.starts_with('.') || !name.ends_with(kTemporarySuffix)) return {};
  const std::string_view uuid = name.substr(name.size() - tail + 1, kUuidLength);
  // The UUID part is checked only for its characters, lowercase hex and dashes, not their
  // positions.
  if (name[name.size() - tail] != '.' || uuid.find_first_not_of("0123456789abcdef-") != std::string_view::npos) {
    return {};
  }
  return name.substr(1, name.size() - 1 - tail);
}

Status replace_file_in(int folder, const std::string& name, const std::function<Status(int fd)>& write, mode_t mode,
                       AtomicFlush flush) {
  const std::string temporary = "." + name + "." + new_uuid_v4() + std::string(kTemporarySuffix);
  // O_EXCL and O_NOFOLLOW make the open fail on any existing entry, a link included, instead of
  // writing through it.
  FileDescriptor file(
      ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!file.valid()) return fail(last_system_error_text());

  Status written = write(file.get());
  // The data is synced before the rename, so the name never points to content not yet on the
  // device.
  if (written && flush == AtomicFlush::kNow) written = full_sync(file.get());
  if (written && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    written = fail(last_system_error_text());
  }
  // The descriptor is closed before the temporary is removed or the folder synced.
  file.reset();
  if (!written) {
    ::unlinkat(folder, temporary.c_str(), 0);
    return written;
  }
  // The rename is done; a folder that cannot be flushed does not undo it.
  if (flush == AtomicFlush::kNow) (void)full_sync(folder);
  return {};
}

Status replace_file(const std::filesystem::path& target, const std::function<Status(int fd)>& write, mode_t mode) {
  namespace fs = std::filesystem;
  if (target.empty() || target == target.root_path()) return fail("The Archive folder is not valid.");
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");

  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return fail(system_error_text(ec));
  const FileDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return fail(last_system_error_text());
  // By path the write always syncs itself.
  return replace_file_in(folder.get(), target.filename().native(), write, mode, AtomicFlush::kNow);
}

}  // namespace

Status write_atomic_from(const std::filesystem::path& target, const std::function<Status(int fd)>& write,
                         mode_t mode) {
  return replace_file(target, write, mode);
}

Status write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, mode_t mode) {
  return write_atomic_from(target, [bytes](int fd) { return write_all(fd, bytes); }, mode);
}

Status write_atomic_in(int folder, std::string_view name, std::span<const std::uint8_t> bytes, AtomicFlush flush,
                       mode_t mode) {
  return replace_file_in(folder, std::string(name), [bytes](int fd) { return write_all(fd, bytes); }, mode, flush);
}

Status write_atomic(const std::filesystem::path& target, std::string_view text) {
  return write_atomic(target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void remove_interrupted_atomic_writes_in(int folder, const std::function<bool(std::string_view name)>& is_target) {
  const auto names = names_in_folder(folder);
  if (!names) return;
  for (const std::string& name : *names) {
    const std::string_view target = target_of_temporary(name);
    struct stat info {};
    // Only plain files, looked at without following links, are removed; a link or folder with a
    // matching name stays.
    if (!target.empty() && is_target(target) && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      ::unlinkat(folder, name.c_str(), 0);
    }
  }
}

void remove_interrupted_atomic_writes(const std::filesystem::path& folder,
                                      const std::function<bool(std::string_view name)>& is_target) {
  const FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder that cannot be opened is skipped silently.
  if (opened.valid()) remove_interrupted_atomic_writes_in(opened.get(), is_target);
}

}  // namespace zd
