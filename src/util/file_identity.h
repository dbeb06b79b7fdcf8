#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

// Which file or folder it is: its device and inode. The program's records keep it as "<device>:<inode>", so that
// what a record names is told from anything put at the same name later, or found at it on another drive.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const struct stat& info);
std::string identity_text(const FileIdentity& identity);
std::optional<FileIdentity> parse_identity(std::string_view text);

// The identity of an open file, or of `name` in the open folder `folder` without following a link there.
std::optional<FileIdentity> identity_of_open(int fd);
std::optional<FileIdentity> identity_at(int folder, const std::string& name);
// The identity of whatever is at `path` (a link itself, not followed); of a real folder there.
std::optional<FileIdentity> identity_at_path(const std::filesystem::path& path);
std::optional<FileIdentity> folder_identity(const std::filesystem::path& path);

// The UUID of the file system an open file lies on, as text: as the kernel gives it, or else as the system names the
// drive in /dev/disk/by-uuid; empty where neither tells. Unlike the device number, it stays when the drive comes back
// on another port; a drive formatted alike has another. What the program's records name a drive by, beside the id it
// wrote there itself.
std::string file_system_uuid(int fd);

// An open file or folder as a record names it from one run to the next: "<file system UUID>/<inode>" where the system
// gives the UUID, so that it is known again when its drive comes back on another port (where inode numbers last:
// ext4, btrfs, XFS); else identity_text, which lasts only while the drive stays where it is. Empty when it cannot be
// read.
std::string lasting_identity_text(int fd);

}  // namespace zd
