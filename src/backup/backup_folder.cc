/*
 * Writes a backup into a folder held open by a descriptor, reaching everything below it with *at
 * calls relative to that descriptor. write, write_from and copy all go through open_for_writing.
 * It opens or makes the parent folders one part at a time with O_NOFOLLOW, unlinks any file at the
 * name and creates a fresh one with O_EXCL. copy fills the new file with copy_content, which uses
 * copy_file_range where it can and otherwise reads into a buffer and calls write_all. sync flushes
 * the whole filesystem holding the folder.
 */
#include "backup/backup_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <system_error>
#include <vector>

#include "backup/backup_format.h"
#include "base/file_sync.h"
#include "base/system_error.h"

namespace zd::backup {
namespace {

// Copies through the kernel where it can, else through a buffer.
Status copy_content(int from, int to) {
  bool kernel_copy = true;
  std::vector<std::uint8_t> piece;
  for (;;) {
    if (kernel_copy) {
      // Null offsets make the kernel use and advance both files' own offsets, up to 16 pieces (16
      // MiB) per call. A return of 0 means the source is at its end.
      const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kPieceBytes * 16, 0);
      if (copied == 0) return {};
      if (copied > 0) continue;
      if (errno == EINTR) continue;
      // These errors mean the kernel cannot copy between these two files, for example across
      // filesystems or where it is unsupported. The buffered loop then continues from the offsets
      // the kernel copy already reached.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return fail(last_system_error_text());
      }
      kernel_copy = false;
      piece.resize(kPieceBytes);
    }
    const ssize_t got = ::read(from, piece.data(), piece.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(last_system_error_text());
    }
    if (got == 0) return {};
    // A short or failed write stops the copy with write_all's own status.
    if (auto written = write_all(to, std::span(piece).first(static_cast<std::size_t>(got))); !written) return written;
  }
}

}  // namespace

Result<BackupFolder> BackupFolder::create(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(system_error_text(error));
  // Opened without O_NOFOLLOW, so the chosen folder itself may be reached through a link.
  FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened.valid()) return fail(last_system_error_text());
  return BackupFolder(folder, std::move(opened));
}

Result<BackupFolder> BackupFolder::make_folder(const std::string& name, mode_t mode) const {
  if (::mkdirat(folder_.get(), name.c_str(), mode) != 0) return fail(last_system_error_text());
  // O_NOFOLLOW makes the open fail if a link replaced the new folder between mkdirat and openat.
  FileDescriptor made(::openat(folder_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!made.valid()) return fail(last_system_error_text());
  return BackupFolder(path_ / name, std::move(made));
}

Result<FileDescriptor> BackupFolder::open_for_writing(std::string_view relative, mode_t mode) {
  const std::size_t slash = relative.rfind('/');
  std::vector<std::string> made;
  // "assets/x/media/a.jpg" splits at its last slash into the folders "assets/x/media" and the name
  // "a.jpg". A path with no slash gets an empty folder path, which reopens this folder itself.
  auto parent = open_folders_below(folder_.get(), slash == std::string_view::npos ? "" : relative.substr(0, slash),
                                   &made);
  if (!parent) return fail(std::move(parent.error()));
  const int at = parent->get();
  const std::string name(relative.substr(slash == std::string_view::npos ? 0 : slash + 1));
  // A file already there goes first and a new one takes its name: truncating it in place would empty it before a
  // copy of itself is read, and whatever else shares it.
  if (::unlinkat(at, name.c_str(), 0) != 0 && errno != ENOENT) return fail(last_system_error_text());
  // O_EXCL with O_NOFOLLOW: if a file or link appears at the name after the unlink, creation fails
  // rather than writing into it.
  FileDescriptor file(::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!file.valid()) return fail(last_system_error_text());
  return file;
}

Status BackupFolder::write(std::string_view relative, std::span<const std::uint8_t> bytes, mode_t mode) {
  return write_from(relative, [bytes](int fd) { return write_all(fd, bytes); }, mode);
}

Status BackupFolder::write_from(std::string_view relative, const std::function<Status(int fd)>& write, mode_t mode) {
  auto file = open_for_writing(relative, mode);
  if (!file) return fail(std::move(file.error()));
  return write(file->get());
}

Status BackupFolder::copy(std::string_view relative, const std::filesystem::path& source) {
  // Opened following links, but non-blocking so a pipe at the source cannot hang the open. The
  // file type is judged on the descriptor that was opened.
  const FileDescriptor from(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!from.valid()) return fail(last_system_error_text());
  struct stat info {};
  if (::fstat(from.get(), &info) != 0) return fail(last_system_error_text());
  if (S_ISDIR(info.st_mode)) return fail(system_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail(system_error_text(EINVAL));
  auto to = open_for_writing(relative, 0666);
  if (!to) return fail(std::move(to.error()));
  return copy_content(from.get(), to->get());
}

Result<FileDescriptor> open_folders_below(int base, std::string_view relative, std::vector<std::string>* made) {
  // A new descriptor is returned even for an empty path, so the caller's `base` is never handed
  // over or closed.
  FileDescriptor folder(::openat(base, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return fail(last_system_error_text());
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t slash = relative.find('/', start);
    if (slash == std::string_view::npos) slash = relative.size();
    const std::string name(relative.substr(start, slash - start));
    start = slash + 1;
    // mkdirat is tried first and EEXIST is accepted, so an existing folder is simply opened. Only
    // folders this call made are recorded, by their path from base, for example "assets" and then
    // "assets/x".
    if (made && ::mkdirat(folder.get(), name.c_str(), 0777) == 0) {
      made->emplace_back(relative.substr(0, slash));
    } else if (made && errno != EEXIST) {
      return fail(last_system_error_text());
    }
    // O_DIRECTORY with O_NOFOLLOW: a link or a non-folder at any part fails the whole walk.
    FileDescriptor next(::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return fail(last_system_error_text());
    folder = std::move(next);
  }
  return folder;
}

Status BackupFolder::sync() const {
  // syncfs flushes the whole filesystem the folder is on, not only this backup's files.
  if (::syncfs(folder_.get()) != 0) return fail(last_system_error_text());
  return {};
}

}  // namespace zd::backup
