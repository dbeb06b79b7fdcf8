#include "backup/outside_archive.h"

#include <fcntl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_format.h"
#include "base/file_descriptor.h"
#include "base/system_error.h"
#include "util/folder_below.h"
#include "util/mount_table.h"

namespace zd::backup {
namespace {

// Whether the file system folder `root` lies strictly below `above`, both as a mount table names them.
bool strictly_below(const std::filesystem::path& root, const std::filesystem::path& above) {
  if (above == "/") return root != "/";
  return root.native().starts_with(above.native() + "/");
}

// The folder at the top of the mount `mount` (`id` by device and inode), as another mount of its file system shows
// it with more of what lies above it: the one of the longest root above this mount's root where the folder, opened,
// is that very folder on that very mount. Invalid when no mount shows more of it.
FileDescriptor shown_with_more_above(const FileIdentity& id, std::uint64_t mount,
                                     const std::vector<MountEntry>& mounts) {
  const auto here = std::ranges::find(mounts, mount, &MountEntry::id);
  if (here == mounts.end()) return {};
  std::vector<const MountEntry*> wider;
  for (const MountEntry& other : mounts) {
    if (other.device == here->device && strictly_below(here->root, other.root)) wider.push_back(&other);
  }
  std::ranges::sort(wider, std::ranges::greater{}, [](const MountEntry* other) { return other->root.native().size(); });
  for (const MountEntry* other : wider) {
    const std::string below = here->root.native().substr(other->root == "/" ? 1 : other->root.native().size() + 1);
    const std::filesystem::path path = other->mount_point / below;
    FileDescriptor folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid() && identity_of_open(folder.get()) == id && mount_id_of(folder.get()) == other->id) {
      return folder;
    }
  }
  return {};
}

}  // namespace

Status check_outside_archive(int folder, std::span<const FileIdentity> archive_folders) {
  std::optional<std::vector<MountEntry>> mounts;  // read at the first top of a mount the walk reaches
  // Opened as paths only, so that a folder that may be passed but not read does not stop the walk.
  FileDescriptor current(::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (;;) {
    const auto id = current.valid() ? identity_of_open(current.get()) : std::nullopt;
    if (!id) return fail(last_system_error_text());
    if (std::ranges::find(archive_folders, *id) != archive_folders.end()) {
      return fail(std::string(kDestinationInArchiveText));
    }
    FileDescriptor parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto parent_id = parent.valid() ? identity_of_open(parent.get()) : std::nullopt;
    if (!parent_id) return fail(last_system_error_text());
    const bool top = parent_id == id;  // of the file system as this process sees it
    const std::optional<std::uint64_t> mount = mount_id_of(current.get());
    if (top || (mount && mount != mount_id_of(parent.get()))) {
      if (!mounts) mounts = read_mount_table();
      if (FileDescriptor wider = mount ? shown_with_more_above(*id, *mount, *mounts) : FileDescriptor();
          wider.valid()) {
        current = std::move(wider);
        continue;
      }
      if (top) return {};
    }
    current = std::move(parent);
  }
}

}  // namespace zd::backup
