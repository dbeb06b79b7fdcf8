#include "util/folder_below.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "util/file_identity.h"

namespace zd {

std::optional<std::uint64_t> mount_id_of(int fd) {
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) != 0) return std::nullopt;
  if ((info.stx_mask & STATX_MNT_ID) == 0) return std::nullopt;
  return info.stx_mnt_id;
}

FileDescriptor open_folder_below(int parent, std::string_view name) {
  const std::string entry(name);
  FileDescriptor folder{::openat(parent, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (!folder.valid()) return folder;
  // Without mount ids a mount cannot be told from a folder, so none is taken for the program's own.
  const std::optional<std::uint64_t> mount = mount_id_of(folder.get());
  if (!mount || mount != mount_id_of(parent)) {
    folder.reset();
    errno = EXDEV;
  }
  return folder;
}

FileDescriptor open_or_make_folder_below(int parent, std::string_view name, mode_t mode) {
  if (::mkdirat(parent, std::string(name).c_str(), mode) != 0 && errno != EEXIST) return {};
  return open_folder_below(parent, name);
}

FileDescriptor open_folders_below(const std::filesystem::path& top, std::initializer_list<std::string_view> below) {
  FileDescriptor folder{::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  for (const std::string_view name : below) {
    if (!folder.valid()) break;
    folder = open_folder_below(folder.get(), name);
  }
  return folder;
}

std::filesystem::path path_in_open_folder(int folder, std::string_view name) {
  const std::filesystem::path opened = std::filesystem::path("/proc/self/fd") / std::to_string(folder);
  return name.empty() ? opened : opened / name;
}

bool remove_judged_entry(int folder, std::string_view name, const struct stat& judged) {
  const std::string entry(name);
  struct stat now {};
  if (::fstatat(folder, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (identity_of(now) != identity_of(judged)) return false;
  return ::unlinkat(folder, entry.c_str(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT;
}

bool is_not_own_folder(int error) { return error == ELOOP || error == ENOTDIR || error == EXDEV; }

}  // namespace zd
