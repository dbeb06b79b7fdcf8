#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/testing/tmpfs_drive.h"

namespace zd::testing {

// Two drives that carry one label, so that the desktop mounts either at the same folder: ours and another person's,
// each a small tmpfs, bound in turn at one mount point. Only this process's mount namespace sees them: make them
// before any thread starts (enter_private_mounts). None when mounting was refused, with the reason.
class LookAlikeDrives {
 public:
  static std::optional<LookAlikeDrives> make(const std::filesystem::path& mount_point, std::string* refusal);
  LookAlikeDrives(LookAlikeDrives&&) = default;
  ~LookAlikeDrives();

  const std::filesystem::path& mount_point() const { return mount_point_; }
  // The drives' own top folders, wherever they are mounted.
  const std::filesystem::path& ours() const { return ours_.path(); }
  const std::filesystem::path& theirs() const { return theirs_.path(); }

  // Our drive, or theirs, at the mount point in place of whatever was there; unplugged leaves the folder empty.
  bool plug_ours();
  bool plug_theirs();
  bool unplug();

 private:
  LookAlikeDrives(std::filesystem::path mount_point, TmpfsDrive ours, TmpfsDrive theirs)
      : mount_point_(std::move(mount_point)), ours_(std::move(ours)), theirs_(std::move(theirs)) {}
  bool plug(const std::filesystem::path& drive);

  std::filesystem::path mount_point_;
  TmpfsDrive ours_;
  TmpfsDrive theirs_;
  bool plugged_ = false;
};

// Every entry under `folder` by its relative path: a file's bytes, "<folder>" for a folder, "-> target" for a link.
// Two equal snapshots mean nothing there was written, removed or added.
std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& folder);

}  // namespace zd::testing
