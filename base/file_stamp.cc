/*
 * Builds FileStamp values from stat results for a descriptor or a path, and compares them either
 * fully or leaving out the change time. settled() compares both stamp times against the coarse
 * real-time clock to tell whether any later change is sure to move the stamp.
 */
#include "base/file_stamp.h"

#include <sys/stat.h>

#include <ctime>

namespace zd {
namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Orders by seconds first, then by nanoseconds.
bool later(const timespec& a, const timespec& b) { return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec); }

}  // namespace

FileStamp file_stamp(const struct stat& info) {
  return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool FileStamp::operator==(const FileStamp& other) const {
  // Full equality is the unmodified check plus an equal change time.
  return same_file_unmodified(*this, other) && same_time(changed, other.changed);
}

bool same_file_unmodified(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && same_time(a.modified, b.modified);
}

bool settled(const FileStamp& stamp) {
  // The coarse clock is the one the kernel stamps files with; a finer stamp than it reads as not settled yet.
  timespec now{};
  // If the clock cannot be read, the stamp counts as not settled.
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return false;
  // Strictly later: a time equal to now could still be shared by a change within the same tick.
  return later(now, stamp.modified) && later(now, stamp.changed);
}

std::optional<FileStamp> file_stamp(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return file_stamp(info);
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return file_stamp(info);
}

}  // namespace zd
