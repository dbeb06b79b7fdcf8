#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zd::testing {

// A drive: an image with a real file system on a loop device, mounted at a folder. Unplugged, it is detached as a
// drive pulled out (the empty mount folder stays); plugged back, it comes on another loop device, and so with
// another device number, as a drive does on another port or after another stick took its name. exFAT is mounted
// through FUSE, as where the kernel has no exFAT; there a folder's inode number is handed out as its name is first
// looked up, so it changes from one mount to the next. Only this process's mount namespace sees the drive: make it
// after enter_private_mounts. None when the system refuses (no loop devices, no mkfs, no FUSE), with the reason.
class LoopDrive {
 public:
  enum class Format { kExt4, kExfat };

  // A new image `image` of 32 MiB formatted as `format` (ext4 with the file system UUID `uuid` when one is given, so
  // that a look-alike may be made), mounted at `mount_point`, which is made when missing.
  static std::optional<LoopDrive> make(const std::filesystem::path& image, const std::filesystem::path& mount_point,
                                       Format format, std::string* refusal, std::string_view uuid = {});
  LoopDrive(LoopDrive&& other) noexcept;
  LoopDrive& operator=(LoopDrive&&) = delete;
  ~LoopDrive();

  const std::filesystem::path& mount_point() const { return mount_point_; }
  // The device number its files show now.
  dev_t device() const;

  bool unplug();
  // Back at its mount point, on another loop device than the last.
  bool plug_back();
  // Mounted at another folder from now on, as the desktop mounts a drive under another name.
  bool move_to(const std::filesystem::path& mount_point);

 private:
  LoopDrive(std::filesystem::path image, std::filesystem::path mount_point, Format format)
      : image_(std::move(image)), mount_point_(std::move(mount_point)), format_(format) {}
  bool attach_and_mount(std::string* refusal);
  void release_loop(int number);

  std::filesystem::path image_;
  std::filesystem::path mount_point_;
  Format format_;
  int loop_ = -1;        // the loop device it is on
  int old_loop_ = -1;    // the one it was unplugged from, let go once it is back
  bool mounted_ = false;
};

}  // namespace zd::testing
