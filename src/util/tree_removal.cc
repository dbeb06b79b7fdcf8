#include "util/tree_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "base/file_descriptor.h"
#include "util/folder_names.h"

namespace zd {
namespace {

// Deeper than any folder the program makes; a planted deeper one is left, not walked at the cost of a descriptor
// and a frame per level.
constexpr int kDeepestLevel = 64;

// Without mount ids (kernels before 5.8) no folder is entered: a mount could not be told from a folder.
std::optional<std::uint64_t> mount_id_of(int folder) {
  struct statx info {};
  if (::statx(folder, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) != 0) return std::nullopt;
  if ((info.stx_mask & STATX_MNT_ID) == 0) return std::nullopt;
  return info.stx_mnt_id;
}

// `name` in `parent` opened as a folder of the mount `mount`, never through a link; invalid otherwise.
FileDescriptor open_folder_on_mount(int parent, const std::string& name, std::uint64_t mount) {
  FileDescriptor folder{::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (!folder.valid() || mount_id_of(folder.get()) != mount) return {};
  return folder;
}

bool remove_entry(int parent, const std::string& name, std::uint64_t mount, int level);

bool empty_folder(int folder, std::uint64_t mount, int level) {
  const auto names = names_in_folder(folder);
  if (!names) return false;
  bool emptied = true;
  for (const std::string& name : *names) emptied = remove_entry(folder, name, mount, level + 1) && emptied;
  return emptied;
}

bool remove_folder(int parent, const std::string& name, std::uint64_t mount, int level,
                   const std::optional<FileIdentity>& identity = std::nullopt) {
  if (level > kDeepestLevel) return false;
  const FileDescriptor folder = open_folder_on_mount(parent, name, mount);
  if (!folder.valid()) return false;
  // Judged by what was opened, so that a folder swapped in after a look is never the one emptied.
  if (identity && identity_of_open(folder.get()) != identity) return false;
  if (!empty_folder(folder.get(), mount, level)) return false;
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool remove_entry(int parent, const std::string& name, std::uint64_t mount, int level) {
  // A file, a link or a bind-mounted file (which refuses with EBUSY) is settled by unlink alone.
  if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR) return false;
  return remove_folder(parent, name, mount, level);
}

}  // namespace

bool remove_tree_at(int parent, const std::string& name, const std::optional<FileIdentity>& identity) {
  struct stat entry {};
  if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(entry.st_mode)) return false;
  if (identity && identity_of(entry) != *identity) return false;
  const std::optional<std::uint64_t> mount = mount_id_of(parent);
  if (!mount) return false;
  return remove_folder(parent, name, *mount, 0, identity);
}

bool remove_tree(const std::filesystem::path& folder, const std::optional<FileIdentity>& identity) {
  const std::filesystem::path path = folder.filename().empty() ? folder.parent_path() : folder;
  const std::string name = path.filename().native();
  if (name.empty() || name == "." || name == "..") return false;
  const std::filesystem::path parent_path = path.has_parent_path() ? path.parent_path() : ".";
  const FileDescriptor parent{::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (!parent.valid()) return errno == ENOENT;
  return remove_tree_at(parent.get(), name, identity);
}

}  // namespace zd
