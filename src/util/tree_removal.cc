#include "util/tree_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "base/file_descriptor.h"
#include "util/folder_below.h"
#include "util/folder_names.h"

namespace zd {
namespace {

// Deeper than any folder the program makes; a planted deeper one is left, not walked at the cost of a descriptor
// and a frame per level.
constexpr int kDeepestLevel = 64;

std::string below(const std::string& relative, const std::string& name) {
  return relative.empty() ? name : relative + "/" + name;
}

class TreeRemoval {
 public:
  explicit TreeRemoval(const RemovalFilter& may_remove, std::string_view last = {})
      : may_remove_(may_remove), last_(last) {}

  // With `identity`, only the folder of that device and inode is emptied.
  bool remove_folder(int parent, const std::string& name, const std::string& relative, int level,
                     const std::optional<FileIdentity>& identity = std::nullopt) const {
    if (level > kDeepestLevel) return false;
    // Each folder on its parent's mount, so all on the mount of the first.
    const FileDescriptor folder = open_folder_below(parent, name);
    if (!folder.valid()) return false;
    // Judged by what was opened, so that a folder swapped in after a look is never the one emptied.
    if (identity && identity_of_open(folder.get()) != identity) return false;
    if (!empty_folder(folder.get(), relative, level)) return false;
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
  }

  bool empty_folder(int folder, const std::string& relative, int level) const {
    const auto names = names_in_folder(folder);
    if (!names) return false;
    bool emptied = true;
    const bool keeps_last = level == 0 && !last_.empty() && std::ranges::find(*names, last_) != names->end();
    for (const std::string& name : *names) {
      if (keeps_last && name == last_) continue;
      emptied = remove_entry(folder, name, below(relative, name), level + 1) && emptied;
    }
    if (keeps_last && emptied) emptied = remove_entry(folder, std::string(last_), std::string(last_), level + 1);
    return emptied;
  }

 private:
  bool remove_entry(int parent, const std::string& name, const std::string& relative, int level) const {
    if (may_remove_) {
      struct stat entry {};
      if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
      if (S_ISDIR(entry.st_mode)) return remove_folder(parent, name, relative, level);
      if (!may_remove_(parent, name, relative)) return false;
    }
    // A file, a link or a bind-mounted file (which refuses with EBUSY) is settled by unlink alone.
    if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR) return false;
    return remove_folder(parent, name, relative, level);
  }

  const RemovalFilter& may_remove_;
  std::string_view last_;
};

bool remove_top_folder(int parent, const std::string& name, const RemovalFilter& may_remove,
                       const std::optional<FileIdentity>& identity, std::string_view last = {}) {
  struct stat entry {};
  if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(entry.st_mode)) return false;
  if (identity && identity_of(entry) != *identity) return false;
  return TreeRemoval(may_remove, last).remove_folder(parent, name, {}, 0, identity);
}

}  // namespace

bool remove_tree_at(int parent, const std::string& name, const RemovalFilter& may_remove) {
  return remove_top_folder(parent, name, may_remove, std::nullopt);
}

bool remove_tree_at(int parent, const std::string& name, const std::optional<FileIdentity>& identity,
                    std::string_view last) {
  return remove_top_folder(parent, name, RemovalFilter{}, identity, last);
}

bool remove_open_tree(int parent, const std::string& name, int folder, const RemovalFilter& may_remove) {
  struct stat held {};
  if (::fstat(folder, &held) != 0) return false;
  const bool emptied = TreeRemoval(may_remove).empty_folder(folder, {}, 0);
  return remove_judged_entry(parent, name, held) && emptied;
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
