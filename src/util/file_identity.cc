/*
 * Identifies files and folders by device and inode, with a text form and a parser for it. It also
 * finds a name for a file system that outlasts the device number. The stat-based helpers differ
 * only in how they reach the entry and whether a final link is followed. file_system_uuid asks the
 * kernel for the UUID and falls back to scanning /dev/disk/by-uuid. lasting_identity_text prefers
 * that UUID over the device number.
 */
#include "util/file_identity.h"

#include <fcntl.h>
#include <linux/types.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <charconv>
#include <system_error>

namespace zd {

FileIdentity identity_of(const struct stat& info) { return {info.st_dev, info.st_ino}; }

std::string identity_text(const FileIdentity& identity) {
  return std::to_string(identity.device) + ":" + std::to_string(identity.inode);
}

// Splits at the first colon. Both sides must be non-empty, all digits and within their type's
// range, so "12:34" parses while "12:" and "12:3:4" are refused.
std::optional<FileIdentity> parse_identity(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  FileIdentity identity;
  const auto number = [](std::string_view digits, auto& value) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
  };
  if (!number(text.substr(0, colon), identity.device) || !number(text.substr(colon + 1), identity.inode)) {
    return std::nullopt;
  }
  return identity;
}

std::optional<FileIdentity> identity_of_open(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return identity_of(info);
}

std::optional<FileIdentity> identity_at(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return identity_of(info);
}

std::optional<FileIdentity> identity_at_path(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return identity_of(info);
}

std::optional<FileIdentity> folder_identity(const std::filesystem::path& path) {
  struct stat info {};
  // lstat sees a link to a folder as a link, so a link gives no identity here.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return identity_of(info);
}

namespace {

// FS_IOC_GETFSUUID (Linux 6.5), which older headers lack.
struct FileSystemUuid {
  __u8 length;
  __u8 bytes[16];
};
constexpr unsigned long kGetFileSystemUuid = _IOR(0x15, 0, FileSystemUuid);

std::string uuid_text(const __u8* bytes, std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    // For 16 bytes the dashes split the 32 digits into groups of 8, 4, 4, 4 and 12; any other
    // length is written without dashes.
    if (length == 16 && (i == 4 || i == 6 || i == 8 || i == 10)) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xf];
  }
  return text;
}

// The name of the /dev/disk/by-uuid link that leads to the block device `device`.
std::string uuid_named_for(dev_t device) {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/dev/disk/by-uuid", error), end; !error && it != end;
       it.increment(error)) {
    struct stat target {};
    // stat follows each by-uuid link to its block device; the match is the device whose number
    // equals the file's st_dev.
    if (::stat(it->path().c_str(), &target) == 0 && S_ISBLK(target.st_mode) && target.st_rdev == device) {
      return it->path().filename().native();
    }
  }
  return {};
}

}  // namespace

std::string file_system_uuid(int fd) {
  // length starts at the buffer's size and is checked again after the call, before any byte is
  // read.
  FileSystemUuid uuid{.length = sizeof(uuid.bytes), .bytes = {}};
  // An overlay, among others, answers a UUID of zeros: no UUID at all.
  if (::ioctl(fd, kGetFileSystemUuid, &uuid) == 0 && uuid.length > 0 && uuid.length <= sizeof(uuid.bytes) &&
      std::any_of(uuid.bytes, uuid.bytes + uuid.length, [](__u8 byte) { return byte != 0; })) {
    return uuid_text(uuid.bytes, uuid.length);
  }
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? uuid_named_for(info.st_dev) : std::string();
}

std::string lasting_identity_text(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {};
  const std::string uuid = file_system_uuid(fd);
  // The "/" and ":" separators keep the two forms apart: with no UUID, inode 1234 on device 2049
  // gives "2049:1234".
  return uuid.empty() ? identity_text(identity_of(info)) : uuid + "/" + std::to_string(info.st_ino);
}

}  // namespace zd
