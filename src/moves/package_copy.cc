#include "moves/package_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "base/file_descriptor.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "package/package_format.h"

namespace zd::moves {
namespace {

constexpr std::size_t kCopyBufferBytes = 1024 * 1024;

// Copies the data of one open file into another: the whole-file copy or the one in steps with progress.
using CopyData = std::function<Status(int source, int destination)>;

Status copy_through_buffer(int source, int destination, const CopyProgress& progress) {
  std::vector<std::uint8_t> buffer(kCopyBufferBytes);
  for (;;) {
    const ssize_t got = ::read(source, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(last_system_error_text());
    }
    if (got == 0) return {};
    const auto bytes = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got));
    if (auto wrote = write_all(destination, bytes); !wrote) return wrote;
    if (progress) progress(bytes.size());
  }
}

bool refused_by_file_system(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// The kernel moves the bytes from the source's page cache into the destination's in steps of 1 MiB, with one copy
// where a read and a write make two; a file system that cannot do so at the first byte gets the buffered copy.
Status copy_in_kernel(int source, int destination, const CopyProgress& progress) {
  bool copied_any = false;
  for (;;) {
    const ssize_t got = ::sendfile(destination, source, nullptr, kCopyBufferBytes);
    if (got > 0) {
      copied_any = true;
      if (progress) progress(static_cast<std::uint64_t>(got));
      continue;
    }
    if (got == 0) return {};
    if (errno == EINTR) continue;
    if (!copied_any && refused_by_file_system(errno)) return copy_through_buffer(source, destination, progress);
    return fail(last_system_error_text());
  }
}

// A clone first (reflinks on btrfs and XFS); then copy_file_range, which copies inside one file system; across
// drives, the kernel's copy from one page cache to the other.
Status copy_whole_file(int source, int destination) {
  if (::ioctl(destination, FICLONE, source) == 0) return {};
  bool copied_any = false;
  for (;;) {
    const ssize_t got = ::copy_file_range(source, nullptr, destination, nullptr, 1 << 30, 0);
    if (got > 0) {
      copied_any = true;
      continue;
    }
    if (got == 0) return {};
    if (errno == EINTR) continue;
    if (!copied_any && refused_by_file_system(errno)) return copy_in_kernel(source, destination, nullptr);
    return fail(last_system_error_text());
  }
}

// The folder at `path`, made when missing, which must be a real folder and no link to one.
Status make_real_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return fail(last_system_error_text());
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return fail(last_system_error_text());
  if (S_ISLNK(info.st_mode)) return fail(system_error_text(ELOOP));
  if (!S_ISDIR(info.st_mode)) return fail(system_error_text(ENOTDIR));
  return {};
}

Status copy_file(const std::filesystem::path& source, const std::filesystem::path& destination,
                 const CopyData& copy_data) {
  const FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in.valid()) return fail(last_system_error_text());
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return fail(last_system_error_text());
  // The file it replaces goes first: the new one is created private, so a key is never readable by others, and
  // never through a link left at its name.
  if (::unlink(destination.c_str()) != 0 && errno != ENOENT) return fail(last_system_error_text());
  const FileDescriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return fail(last_system_error_text());
  if (auto copied = copy_data(in.get(), out.get()); !copied) return copied;
  // Drives without POSIX modes (exFAT, vfat) refuse this; the copy stands all the same.
  if (::fchmod(out.get(), info.st_mode & 07777) != 0 && errno != EPERM && errno != EOPNOTSUPP) {
    return fail(last_system_error_text());
  }
  return {};
}

struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

Status copy_folder(const std::filesystem::path& source, const std::filesystem::path& destination,
                   const CopyData& copy_data) {
  if (auto made = make_real_folder(destination); !made) return made;
  const std::unique_ptr<DIR, CloseFolder> listing(::opendir(source.c_str()));
  if (!listing) return fail(last_system_error_text());
  struct ListedEntry {
    std::string name;
    bool folder;
  };
  std::vector<ListedEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) {
      if (errno != 0) return fail(last_system_error_text());
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(::dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return fail(last_system_error_text());
    }
    if (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) entries.push_back({std::string(name), S_ISDIR(info.st_mode)});
  }
  // The package's key first: the copy's folder is known as the move's own by it (util/folder_below.h), wherever the
  // copy was cut off.
  std::ranges::stable_partition(entries, [](const ListedEntry& entry) { return entry.name == kPackageKeyFileName; });
  for (const ListedEntry& entry : entries) {
    const Status copied = entry.folder ? copy_folder(source / entry.name, destination / entry.name, copy_data)
                                       : copy_file(source / entry.name, destination / entry.name, copy_data);
    if (!copied) return copied;
  }
  return {};
}

}  // namespace

Status copy_package_tree(const std::filesystem::path& source, const std::filesystem::path& destination) {
  return copy_folder(source, destination, copy_whole_file);
}

void start_writeback(const std::filesystem::path& tree) {
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(tree, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    const FileDescriptor file(::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.valid()) (void)::sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
}

Status copy_tree_with_progress(const std::filesystem::path& source, const std::filesystem::path& destination,
                               const CopyProgress& progress) {
  return copy_folder(source, destination, [&progress](int in, int out) { return copy_in_kernel(in, out, progress); });
}

std::string moved_package_gone_text(std::string_view filename) {
  return "The moved package of " + std::string(filename) + " is no longer in its new place, so the move was undone.";
}

std::string nothing_moved_text(std::string error) {
  if (error == system_error_text(ENOSPC) || error == system_error_text(EDQUOT)) return std::string(kNoRoomText);
  return error;
}

}  // namespace zd::moves
