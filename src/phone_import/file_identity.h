#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

namespace zd {

// Which file a path led to when the program opened it: a file removed later must still be that file, unchanged.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity file_identity(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

}  // namespace zd
