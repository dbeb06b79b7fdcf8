#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_descriptor.h"
#include "base/result.h"

namespace zd::backup {

// The folder a backup is written into. The chosen folder itself may be a link; below it nothing is written
// through a link, whatever an older backup or anyone else left there.
class BackupFolder {
 public:
  // Makes the folder and its missing parents (0777 before the umask) and opens it.
  static Result<BackupFolder> create(const std::filesystem::path& folder);

  // Makes the new folder `name` inside this one with `mode` and opens it; a name already taken fails.
  Result<BackupFolder> make_folder(const std::string& name, mode_t mode) const;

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

// Opens the folder at `relative` ("/"-separated, empty for `base` itself) below the open folder `base`, one part at a
// time and never through a link. With `made`, a missing folder is made (0777 before the umask) and its relative path
// added to `made`; without, a missing one fails.
Result<FileDescriptor> open_folders_below(int base, std::string_view relative, std::vector<std::string>* made);

}  // namespace zd::backup
