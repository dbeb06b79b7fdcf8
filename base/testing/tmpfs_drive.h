#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zd::testing {

// A small tmpfs mounted under /mnt/<name>, standing for a second drive: it can be made read-only, unplugged (its
// content and mount folder go away, as a desktop's automounter removes them) and plugged back in empty. Mounting
// needs the privilege to mount (CI runs as root); `mount()` answers none when it was refused, with the reason.
// `size` is tmpfs's size option ("4m", "64m").
class TmpfsDrive {
 public:
  static std::optional<TmpfsDrive> mount(std::string* refusal, std::string_view size = "4m");
  TmpfsDrive(TmpfsDrive&& other) noexcept;
  TmpfsDrive& operator=(TmpfsDrive&&) = delete;
  ~TmpfsDrive();

  // The top folder of the drive, /mnt/zd-drive-XXXXXX.
  const std::filesystem::path& path() const { return path_; }

  bool make_read_only();
  bool make_writable();
  bool unplug();
  bool plug_in();

 private:
  TmpfsDrive(std::filesystem::path path, std::string options) : path_(std::move(path)), options_(std::move(options)) {}

  std::filesystem::path path_;
  std::string options_;
  bool mounted_ = false;
};

}  // namespace zd::testing
