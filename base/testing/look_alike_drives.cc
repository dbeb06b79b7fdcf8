/*
 * Makes two tmpfs drives and binds one or the other onto a shared mount point. plugged_ records
 * whether a bind is in place, so plug first removes any current bind, and the destructor detaches
 * the last one. tree_snapshot walks a folder into a sorted map for before-and-after comparisons.
 */
#include "base/testing/look_alike_drives.h"

#include <sys/mount.h>

#include <utility>

#include "base/testing/temp_dir.h"

namespace zd::testing {

std::optional<LookAlikeDrives> LookAlikeDrives::make(const std::filesystem::path& mount_point, std::string* refusal) {
  auto ours = TmpfsDrive::mount(refusal);
  if (!ours) return std::nullopt;
  auto theirs = TmpfsDrive::mount(refusal);
  // If this second mount fails, `ours` is destroyed on return, which unmounts it and removes its
  // folder.
  if (!theirs) return std::nullopt;
  std::filesystem::create_directories(mount_point);
  return LookAlikeDrives(mount_point, std::move(*ours), std::move(*theirs));
}

LookAlikeDrives::~LookAlikeDrives() {
  if (plugged_) ::umount2(mount_point_.c_str(), MNT_DETACH);
}

bool LookAlikeDrives::plug(const std::filesystem::path& drive) {
  if (!unplug()) return false;
  // A bind mount of the drive's own top folder: files written at the mount point land on that
  // drive.
  plugged_ = ::mount(drive.c_str(), mount_point_.c_str(), nullptr, MS_BIND, nullptr) == 0;
  return plugged_;
}

bool LookAlikeDrives::plug_ours() { return plug(ours_.path()); }

bool LookAlikeDrives::plug_theirs() { return plug(theirs_.path()); }

bool LookAlikeDrives::unplug() {
  if (!plugged_) return true;
  // Detached, as a drive pulled out: folders the program still has open do not keep it in place.
  plugged_ = ::umount2(mount_point_.c_str(), MNT_DETACH) != 0;
  return !plugged_;
}

std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  // An error ends the walk quietly; the map holds whatever was read up to then.
  for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string relative = entry->path().lexically_relative(folder).native();
    if (entry->is_symlink(error)) {
      entries[relative] = "-> " + std::filesystem::read_symlink(entry->path(), error).native();
    } else if (entry->is_directory(error)) {
      entries[relative] = "<folder>";
    } else {
      // read_file throws when a file cannot be opened.
      entries[relative] = read_file(entry->path());
    }
  }
  return entries;
}

}  // namespace zd::testing
