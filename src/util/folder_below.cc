/*
 * Opens, creates and removes folders one entry at a time below an open folder descriptor. Links,
 * non-folders and other mounts are refused, so a name cannot lead out of the tree being walked.
 * open_folder_below is the check every opener shares, and is_not_own_folder tells its refusals
 * (ELOOP, ENOTDIR, EXDEV) from other errors. Removal goes by a folder token: new_folder_token
 * pairs a random UUID with its SHA-256, and write_folder_token leaves the UUID in the folder.
 * remove_own_folder deletes a whole tree only when token_in's digest of that file equals the
 * digest it is given.
 */
#include "util/folder_below.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <string>

#include "base/file_sync.h"

#include "util/file_digest.h"
#include "util/file_identity.h"
#include "util/read_file.h"
#include "util/tree_removal.h"
#include "util/uuid.h"

namespace zd {

std::optional<std::uint64_t> mount_id_of(int fd) {
  struct statx info {};
  // AT_EMPTY_PATH with "" makes statx describe fd itself; a kernel that does not fill STATX_MNT_ID
  // leaves that bit out of stx_mask.
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) != 0) return std::nullopt;
  if ((info.stx_mask & STATX_MNT_ID) == 0) return std::nullopt;
  return info.stx_mnt_id;
}

FileDescriptor open_folder_below(int parent, std::string_view name) {
  const std::string entry(name);
  // O_NOFOLLOW fails with ELOOP on a link, and O_DIRECTORY fails with ENOTDIR on anything but a
  // folder.
  FileDescriptor folder{::openat(parent, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (!folder.valid()) return folder;
  // Without mount ids a mount cannot be told from a folder, so none is taken for the program's own.
  const std::optional<std::uint64_t> mount = mount_id_of(folder.get());
  if (!mount || mount != mount_id_of(parent)) {
    folder.reset();
    // errno is set after reset, so closing cannot overwrite it and the caller sees EXDEV.
    errno = EXDEV;
  }
  return folder;
}

FileDescriptor open_or_make_folder_below(int parent, std::string_view name, mode_t mode) {
  // EEXIST is tolerated, and the existing folder still goes through every check in
  // open_folder_below.
  if (::mkdirat(parent, std::string(name).c_str(), mode) != 0 && errno != EEXIST) return {};
  return open_folder_below(parent, name);
}

FileDescriptor open_folders_below(const std::filesystem::path& top, std::initializer_list<std::string_view> below) {
  // The top itself is opened following links; only the names below it are checked.
  FileDescriptor folder{::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  for (const std::string_view name : below) {
    if (!folder.valid()) break;
    folder = open_folder_below(folder.get(), name);
  }
  return folder;
}

std::filesystem::path path_in_open_folder(int folder, std::string_view name) {
  const std::filesystem::path opened = std::filesystem::path("/proc/self/fd") / std::to_string(folder);
  // The /proc/self/fd path reaches the folder through its descriptor, so it stays valid only while
  // that descriptor is open.
  return name.empty() ? opened : opened / name;
}

bool remove_judged_entry(int folder, std::string_view name, const struct stat& judged) {
  const std::string entry(name);
  struct stat now {};
  // An entry already gone counts as removed.
  if (::fstatat(folder, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  // Anything put at the name since it was judged is left alone.
  if (identity_of(now) != identity_of(judged)) return false;
  // A folder is removed with AT_REMOVEDIR, which succeeds only when it is empty; ENOENT after the
  // check counts as removed.
  return ::unlinkat(folder, entry.c_str(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT;
}

namespace {

constexpr std::size_t kMostTokenFileBytes = 4096;

}  // namespace

FolderToken new_folder_token() {
  FolderToken token{.text = new_uuid_v4(), .digest = {}};
  token.digest = sha256_hex(token.text);
  return token;
}

bool write_folder_token(int folder, const FolderToken& token) {
  const FileDescriptor file(::openat(folder, std::string(kFolderTokenName).c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  return file.valid() &&
         write_all(file.get(), std::span(reinterpret_cast<const std::uint8_t*>(token.text.data()), token.text.size())) &&
         full_sync(file.get());
}

std::optional<std::string> token_in(int parent, std::string_view name, std::string_view file) {
  const FileDescriptor folder = open_folder_below(parent, name);
  if (!folder.valid()) return std::nullopt;
  // O_NONBLOCK keeps the open from waiting on a FIFO placed under the token's name.
  const FileDescriptor token(::openat(folder.get(), std::string(file).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!token.valid()) return std::nullopt;
  const auto bytes = read_open_file_bytes(token.get(), kMostTokenFileBytes);
  // An empty token file matches no token.
  if (!bytes || bytes->empty()) return std::nullopt;
  return sha256_hex(*bytes);
}

bool remove_own_folder(int parent, std::string_view name, std::string_view file, std::string_view token) {
  // A name inside the folder, never one that leads out of it.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return false;
  const std::string entry(name);
  struct stat there {};
  if (::fstatat(parent, entry.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(there.st_mode)) return false;
  // An empty token never leads to tree removal, so without one only the rmdir below is tried.
  if (!token.empty() && token_in(parent, name, file) == token) {
    return remove_tree_at(parent, entry, identity_of(there), file);
  }
  // Only an empty folder goes by rmdir, so whatever else stands there keeps all it holds.
  return ::unlinkat(parent, entry.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool is_not_own_folder(int error) { return error == ELOOP || error == ENOTDIR || error == EXDEV; }

}  // namespace zd
