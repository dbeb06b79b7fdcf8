/*
 * mount makes a unique folder under /mnt with mkdtemp and mounts a tmpfs there. Its options are
 * kept in options_, so remounts and plug_in reuse the same size and mode. mounted_ tracks whether
 * the tmpfs is in place; the destructor detaches it if so and removes the folder. The move
 * constructor empties the source path, so that object's destructor does nothing.
 */
#include "base/testing/tmpfs_drive.h"

#include <stdlib.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zd::testing {
namespace {

bool mount_tmpfs(const std::filesystem::path& at, const std::string& options) {
  return ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

}  // namespace

std::optional<TmpfsDrive> TmpfsDrive::mount(std::string* refusal, std::string_view size) {
  std::string pattern = "/mnt/zd-drive-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    if (refusal) *refusal = std::string("cannot make a folder in /mnt: ") + std::strerror(errno);
    return std::nullopt;
  }
  // Example: size "4m" gives "size=4m,mode=0755".
  TmpfsDrive drive{std::filesystem::path(pattern), "size=" + std::string(size) + ",mode=0755"};
  if (!mount_tmpfs(drive.path_, drive.options_)) {
    if (refusal) *refusal = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
    // The drive's destructor still removes the folder here, since path_ is set and mounted_ is
    // false.
    return std::nullopt;
  }
  drive.mounted_ = true;
  return drive;
}

TmpfsDrive::TmpfsDrive(TmpfsDrive&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      options_(std::move(other.options_)),
      mounted_(std::exchange(other.mounted_, false)) {}

TmpfsDrive::~TmpfsDrive() {
  if (path_.empty()) return;
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

bool TmpfsDrive::make_read_only() {
  // MS_REMOUNT changes an existing mount's flags; passing the options again keeps the size and
  // mode.
  return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
}

// The same remount without MS_RDONLY, which makes it writable again.
bool TmpfsDrive::make_writable() { return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT, options_.c_str()) == 0; }

bool TmpfsDrive::unplug() {
  // Detached, as the automounter does with a drive pulled out: files or folders a program still has open (the Archive
  // folder it holds) do not keep it in place.
  if (::umount2(path_.c_str(), MNT_DETACH) != 0) return false;
  mounted_ = false;
  std::error_code ec;
  // The tmpfs content is gone with the detach; the result tells whether the empty mount folder was
  // removed too.
  return std::filesystem::remove(path_, ec);
}

bool TmpfsDrive::plug_in() {
  std::error_code ec;
  // create_directory reports no error for an existing folder, so plug_in works whether or not
  // unplug removed it.
  std::filesystem::create_directory(path_, ec);
  if (ec || !mount_tmpfs(path_, options_)) return false;
  mounted_ = true;
  return true;
}

}  // namespace zd::testing
