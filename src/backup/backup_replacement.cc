#include "backup/backup_replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "backup/backup_entry.h"
#include "backup/backup_format.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "util/uuid.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kUuidLength = 36;

// A folder named by a last component of its own ("/a/b", not "/a/b/" or "/a/b/.") has a place beside it.
bool has_own_name(const fs::path& destination) {
  const fs::path name = destination.filename();
  return !name.empty() && name != "." && name != "..";
}

std::string replacement_prefix(const fs::path& destination) {
  return "." + destination.filename().native() + ".backup-";
}

fs::path new_replacement_path(const fs::path& destination) {
  return destination.parent_path() / (replacement_prefix(destination) + new_uuid_v4());
}

bool is_real_folder(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Moves into `to` every entry of `from` that `to` lacks; a folder both have is merged the same way.
void carry_over(const fs::path& from, const fs::path& to) {
  std::error_code error;
  for (fs::directory_iterator entry(from, error), end; !error && entry != end; entry.increment(error)) {
    const fs::path target = to / entry->path().filename();
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
      (void)::rename(entry->path().c_str(), target.c_str());
    } else if (S_ISDIR(info.st_mode) && is_real_folder(entry->path())) {
      carry_over(entry->path(), target);
    }
  }
}

// Gives the destination what the older folder holds that it lacks, then removes the rest.
void retire(const fs::path& older, const fs::path& destination) {
  carry_over(older, destination);
  std::error_code ignored;
  fs::remove_all(older, ignored);
}

}  // namespace

void settle_interrupted_replacements(const fs::path& destination) {
  if (!has_own_name(destination) || !is_real_folder(destination)) return;
  const std::string prefix = replacement_prefix(destination);
  std::vector<fs::path> left;
  std::error_code error;
  for (fs::directory_iterator entry(destination.parent_path(), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().native();
    if (name.size() == prefix.size() + kUuidLength && name.starts_with(prefix) && is_real_folder(entry->path())) {
      left.push_back(entry->path());
    }
  }
  for (const fs::path& folder : left) retire(folder, destination);
}

bool holds_backup(const fs::path& destination) {
  struct stat info {};
  return is_plain_folder(destination) && ::lstat((destination / kReceiptFileName).c_str(), &info) == 0;
}

std::optional<fs::path> make_replacement_folder(const fs::path& destination) {
  struct stat folder {};
  struct stat parent {};
  if (!has_own_name(destination) || ::stat(destination.c_str(), &folder) != 0 ||
      ::stat(destination.parent_path().c_str(), &parent) != 0 || folder.st_dev != parent.st_dev) {
    return std::nullopt;
  }
  fs::path replacement = new_replacement_path(destination);
  if (::mkdir(replacement.c_str(), 0700) != 0) return std::nullopt;
  (void)::chmod(replacement.c_str(), folder.st_mode & 07777);
  return replacement;
}

Status replace_backup(const fs::path& destination, const fs::path& replacement) {
  fs::path older = replacement;
  if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return fail(last_system_error_text());
    // A file system without the exchange: two renames, and a cut between them leaves both beside the place.
    older = new_replacement_path(destination);
    if (::rename(destination.c_str(), older.c_str()) != 0) return fail(last_system_error_text());
    if (::rename(replacement.c_str(), destination.c_str()) != 0) {
      const std::string error = last_system_error_text();
      (void)::rename(older.c_str(), destination.c_str());
      return fail(error);
    }
  }
  (void)sync_folder(destination.parent_path());
  retire(older, destination);
  return {};
}

}  // namespace zd::backup
