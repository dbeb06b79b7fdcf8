/*
 * Opens, reads and hashes entries of a backup folder so that only regular files are read and none
 * past its byte limit. open_backup_entry_at checks the entry without following a link, then opens
 * it with O_NOFOLLOW and O_NONBLOCK and checks the opened descriptor again. The read and hash
 * functions either take a path, which they open this way, or take an already opened descriptor.
 * Both kinds share read_some and piece_for. backup_entry_limit gives the limit a caller passes in,
 * chosen from the entry's relative path.
 */
#include "backup/backup_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "backup/backup_format.h"
#include "base/system_error.h"
#include "media/media_kind.h"
#include "util/file_digest.h"

namespace zd::backup {
namespace {


// A path the system would read only in part (a NUL inside ends it there) is no path in the backup.
bool can_name(const std::string& path) { return path.find('\0') == std::string::npos; }

// Retries a read interrupted by a signal. A short read, or 0 at end of file, is returned as it is,
// so callers loop until they get 0.
Result<std::size_t> read_some(int fd, std::uint8_t* into, std::size_t bytes) {
  for (;;) {
    const ssize_t got = ::read(fd, into, bytes);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return fail(last_system_error_text());
  }
}

// Keeps empty parts, so the count matches the path exactly: "assets//original.qvrproof" gives
// three parts with an empty middle one, and a trailing slash adds a last empty part.
std::vector<std::string_view> split_parts(std::string_view path) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

}  // namespace

bool is_plain_folder(const std::filesystem::path& path) {
  struct stat info {};
  // lstat, so a link to a folder is not counted as a folder. A name with a NUL is refused before
  // the system can see a shortened one.
  return can_name(path.native()) && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<FileDescriptor> open_backup_entry(const std::filesystem::path& path) {
  return open_backup_entry_at(AT_FDCWD, path.native(), path);
}

Result<FileDescriptor> open_backup_entry_at(int folder, const std::string& name, const std::filesystem::path& path) {
  struct stat info {};
  // A missing entry and a name that cannot be passed to the system both get the same missing-entry
  // text.
  if (!can_name(name) || ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return fail(missing_entry_text(path.native()));
  }
  if (!S_ISREG(info.st_mode)) return fail(not_plain_file_text(path.native()));
  // Opened once, without following a link and without waiting on a pipe, and judged by what was opened: the entry
  // may have been swapped since it was looked at.
  FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) {
    // O_NOFOLLOW gives ELOOP when the entry became a link after the fstatat, so that is reported
    // as not a plain file rather than as a system error.
    if (errno == ELOOP) return fail(not_plain_file_text(path.native()));
    return fail(last_system_error_text());
  }
  if (::fstat(file.get(), &info) != 0) return fail(last_system_error_text());
  if (!S_ISREG(info.st_mode)) return fail(not_plain_file_text(path.native()));
  return file;
}

Result<std::vector<std::uint8_t>> read_backup_entry(const std::filesystem::path& path, std::uint64_t limit) {
  auto file = open_backup_entry(path);
  if (!file) return fail(std::move(file.error()));
  return read_open_backup_entry(*file, path, limit);
}

Result<std::vector<std::uint8_t>> read_open_backup_entry(const FileDescriptor& file, const std::filesystem::path& path,
                                                         std::uint64_t limit) {
  struct stat info {};
  const std::uint64_t expected = ::fstat(file.get(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  std::vector<std::uint8_t> content;
  // The reserve is capped at the limit, so a file whose stat size is far past what is allowed
  // reserves only limit + 1 bytes. A failed fstat reserves just one byte.
  content.reserve(static_cast<std::size_t>(std::min(expected, limit) + 1));
  std::vector<std::uint8_t> piece = piece_for(file.get());
  for (;;) {
    auto got = read_some(file.get(), piece.data(), piece.size());
    if (!got) return fail(std::move(got.error()));
    if (*got == 0) return content;
    // Checked before appending, so the vector never grows past the limit: "abcdef" read in one
    // piece against limit 5 gives 0 + 6 > 5 and fails.
    if (content.size() + *got > limit) return fail(too_large_text(path.native()));
    content.insert(content.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(*got));
  }
}

Result<std::string> hash_backup_entry(const std::filesystem::path& path, std::uint64_t limit) {
  auto file = open_backup_entry(path);
  if (!file) return fail(std::move(file.error()));
  return hash_open_backup_entry(*file, path, limit);
}

Result<std::string> hash_open_backup_entry(const FileDescriptor& file, const std::filesystem::path& path,
                                           std::uint64_t limit) {
  Sha256 hasher;
  std::vector<std::uint8_t> piece = piece_for(file.get());
  std::uint64_t total = 0;
  for (;;) {
    auto got = read_some(file.get(), piece.data(), piece.size());
    if (!got) return fail(std::move(got.error()));
    if (*got == 0) return hasher.finish_hex();
    // Counted before hashing, so bytes past the limit are never fed in. A file of (2 << 20) + 3
    // bytes against limit (2 << 20) + 2 fails on the read that carries total one byte over.
    total += *got;
    if (total > limit) return fail(too_large_text(path.native()));
    hasher.update(std::span(piece).first(*got));
  }
}

std::vector<std::uint8_t> piece_for(int fd) {
  // At least this much, so that a file that grows while it is read is not read a few bytes at a time.
  constexpr std::uint64_t kLeastPieceBytes = 64 << 10;
  struct stat info {};
  const std::uint64_t size = ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : kPieceBytes;
  // The size + 1 lets a file smaller than a piece be read whole in one call, with the next read
  // returning 0. A 6-byte file gets the 64 KiB floor, a 5 MiB file gets kPieceBytes (1 MiB), and a
  // failed fstat takes a whole piece.
  const std::uint64_t bytes = std::clamp<std::uint64_t>(size + 1, kLeastPieceBytes, kPieceBytes);
  return std::vector<std::uint8_t>(static_cast<std::size_t>(bytes));
}

std::uint64_t backup_entry_limit(std::string_view relative_path) {
  const auto parts = split_parts(relative_path);
  // The asset id in parts[1] is never compared, so even an empty one matches. Folder and file
  // names compare exactly, case included.
  if (parts.size() == 3 && parts[0] == kAssetsFolderName && parts[2] == kOriginalFileName) return kOriginalEntryLimit;
  if (parts.size() == 4 && parts[0] == kAssetsFolderName && parts[2] == kMediaFolderName) {
    // A media entry's limit comes from its kind, which is judged by the extension of its name.
    return media::size_limit_for_kind(media::kind_from_extension(parts[3]));
  }
  return kSmallEntryLimit;
}

}  // namespace zd::backup
