#include "base/testing/tmpfs_drive.h"

#include <stdlib.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zd::testing {
namespace {

constexpr const char* kOptions = "size=4m,mode=0755";

bool mount_tmpfs(const std::filesystem::path& at, unsigned long flags) {
  return ::mount("tmpfs", at.c_str(), "tmpfs", flags, kOptions) == 0;
}

}  // namespace

std::optional<TmpfsDrive> TmpfsDrive::mount(std::string* refusal) {
  std::string pattern = "/mnt/zd-drive-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    if (refusal) *refusal = std::string("cannot make a folder in /mnt: ") + std::strerror(errno);
    return std::nullopt;
  }
  TmpfsDrive drive{std::filesystem::path(pattern)};
  if (!mount_tmpfs(drive.path_, 0)) {
    if (refusal) *refusal = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
    return std::nullopt;
  }
  drive.mounted_ = true;
  return drive;
}

TmpfsDrive::TmpfsDrive(TmpfsDrive&& other) noexcept
    : path_(std::exchange(other.path_, {})), mounted_(std::exchange(other.mounted_, false)) {}

TmpfsDrive::~TmpfsDrive() {
  if (path_.empty()) return;
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

bool TmpfsDrive::make_read_only() {
  return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, kOptions) == 0;
}

bool TmpfsDrive::make_writable() { return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT, kOptions) == 0; }

bool TmpfsDrive::unplug() {
  if (::umount2(path_.c_str(), 0) != 0) return false;
  mounted_ = false;
  std::error_code ec;
  return std::filesystem::remove(path_, ec);
}

bool TmpfsDrive::plug_in() {
  std::error_code ec;
  std::filesystem::create_directory(path_, ec);
  if (ec || !mount_tmpfs(path_, 0)) return false;
  mounted_ = true;
  return true;
}

}  // namespace zd::testing
