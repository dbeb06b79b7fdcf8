#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>

namespace zd {

// Which file this is and what any change to it moves: its device and inode, its size and its modification and
// change times. Equal stamps mean the same file, unchanged (every write moves the change time).
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const FileStamp& other) const;
};

FileStamp file_stamp(const struct stat& info);
// None when the system cannot tell.
std::optional<FileStamp> file_stamp(int fd);
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// Whether any later change of the file is sure to move its stamp: the clock files are stamped by has moved past both
// of its times. Two changes within one tick of that clock may leave the same stamp.
bool settled(const FileStamp& stamp);

// The same file with the same content as far as its size and modification time tell; the change time, which its
// metadata alone also moves (a permission, a link count), is left out.
bool same_file_unmodified(const FileStamp& a, const FileStamp& b);

}  // namespace zd
