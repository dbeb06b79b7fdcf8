#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "base/file_descriptor.h"
#include "base/result.h"

namespace zd::backup {

// The folder a backup is written into. The chosen folder itself may be a link; below it nothing is written
// through a link, whatever an older backup or anyone else left there.
class BackupFolder {
 public:
  // Makes the folder and its missing parents (0777 before the umask) and opens it.
  static Result<BackupFolder> create(const std::filesystem::path& folder);

  const std::filesystem::path& path() const { return path_; }
  int descriptor() const { return folder_.get(); }

  // Writes the bytes to a new file at `relative` ("/"-separated), making its folders; a file already there is
  // unlinked first, never written over in place. `mode` is the new file's (before the umask).
  Status write(std::string_view relative, std::span<const std::uint8_t> bytes, mode_t mode = 0666);
  // The same, with the content written by `write` (given the new file's descriptor) as it is made.
  Status write_from(std::string_view relative, const std::function<Status(int fd)>& write, mode_t mode = 0666);

  // Copies the regular file at `source` (a link to one is followed) to a new file at `relative`.
  Status copy(std::string_view relative, const std::filesystem::path& source);

  // Puts everything written on the device.
  Status sync() const;

 private:
  BackupFolder(std::filesystem::path path, FileDescriptor folder)
      : path_(std::move(path)), folder_(std::move(folder)) {}

  // The new file at `relative`, its folders made on the way.
  Result<FileDescriptor> open_for_writing(std::string_view relative, mode_t mode);

  std::filesystem::path path_;
  FileDescriptor folder_;
};

}  // namespace zd::backup
