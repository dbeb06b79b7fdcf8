#include "util/tree_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
  explicit TreeRemoval(const RemovalFilter& may_remove) : may_remove_(may_remove) {}

  bool remove_folder(int parent, const std::string& name, const std::string& relative, int level) const {
    if (level > kDeepestLevel) return false;
    // Each folder on its parent's mount, so all on the mount of the first.
    const FileDescriptor folder = open_folder_below(parent, name);
    if (!folder.valid()) return false;
    if (!empty_folder(folder.get(), relative, level)) return false;
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
  }

 private:
  bool empty_folder(int folder, const std::string& relative, int level) const {
    const auto names = names_in_folder(folder);
    if (!names) return false;
    bool emptied = true;
    for (const std::string& name : *names) emptied = remove_entry(folder, name, below(relative, name), level + 1) && emptied;
    return emptied;
  }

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
};

}  // namespace

bool remove_tree_at(int parent, const std::string& name, const RemovalFilter& may_remove) {
  struct stat entry {};
  if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(entry.st_mode)) return false;
  return TreeRemoval(may_remove).remove_folder(parent, name, {}, 0);
}

bool remove_tree_at(int parent, const std::string& name) { return remove_tree_at(parent, name, RemovalFilter{}); }

bool remove_tree(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder.filename().empty() ? folder.parent_path() : folder;
  const std::string name = path.filename().native();
  if (name.empty() || name == "." || name == "..") return false;
  const std::filesystem::path parent_path = path.has_parent_path() ? path.parent_path() : ".";
  const FileDescriptor parent{::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (!parent.valid()) return errno == ENOENT;
  return remove_tree_at(parent.get(), name);
}

}  // namespace zd
