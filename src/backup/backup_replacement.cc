#include "backup/backup_replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "backup/backup_entry.h"
#include "backup/backup_format.h"
#include "util/tree_removal.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "util/uuid.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kUuidLength = 36;
// Ends the name of a replacement while it is written: all of it is the writer's own until it is complete.
constexpr std::string_view kWritingSuffix = ".new";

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

// Clears the entries of the earlier folder at `relative`: a listed file goes, anything the destination lacks is
// carried over, a folder both have is cleared the same way and goes once empty. Nothing on another drive is entered.
void clear_earlier(const fs::path& earlier, const fs::path& destination, const fs::path& relative,
                   const ListedPaths& listed, dev_t device) {
  std::error_code error;
  std::vector<fs::path> names;
  for (fs::directory_iterator entry(earlier / relative, error), end; !error && entry != end; entry.increment(error)) {
    names.push_back(entry->path().filename());
  }
  for (const fs::path& name : names) {
    const fs::path inner = relative / name;
    const fs::path from = earlier / inner;
    const fs::path to = destination / inner;
    struct stat info {};
    struct stat there {};
    if (::lstat(from.c_str(), &info) != 0) continue;
    if (::lstat(to.c_str(), &there) != 0) {
      (void)::rename(from.c_str(), to.c_str());
    } else if (S_ISDIR(info.st_mode)) {
      if (info.st_dev != device || !S_ISDIR(there.st_mode)) continue;
      clear_earlier(earlier, destination, inner, listed, device);
      (void)::rmdir(from.c_str());
    } else if (listed.contains(inner.generic_string())) {
      (void)::unlink(from.c_str());
    }
  }
}

// Clears a folder a replacement left beside the destination: the earlier backup, or a complete new one a kill kept
// from being swapped in.
void retire(const fs::path& earlier, const fs::path& destination) {
  struct stat folder {};
  if (::lstat(earlier.c_str(), &folder) != 0) return;
  ListedPaths listed = read_receipt_listing(earlier).value_or(ListedPaths{});
  listed.emplace(kIndexFileName);
  // The receipt goes last, so that a cut-off clearing is still told apart from a new backup.
  clear_earlier(earlier, destination, {}, listed, folder.st_dev);
  (void)::unlink((earlier / kReceiptFileName).c_str());
  (void)::rmdir(earlier.c_str());
}

}  // namespace

void settle_interrupted_replacements(const fs::path& destination) {
  if (!has_own_name(destination) || !is_real_folder(destination)) return;
  const std::string prefix = replacement_prefix(destination);
  std::vector<fs::path> left;
  std::vector<fs::path> writing;
  std::error_code error;
  for (fs::directory_iterator entry(destination.parent_path(), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().native();
    if (!name.starts_with(prefix) || !is_real_folder(entry->path())) continue;
    if (name.size() == prefix.size() + kUuidLength) left.push_back(entry->path());
    if (name.size() == prefix.size() + kUuidLength + kWritingSuffix.size() && name.ends_with(kWritingSuffix)) {
      writing.push_back(entry->path());
    }
  }
  for (const fs::path& folder : left) retire(folder, destination);
  for (const fs::path& folder : writing) remove_tree(folder);
}

bool holds_only_listed(const fs::path& destination, const ListedPaths& listed) {
  struct stat folder {};
  if (::lstat(destination.c_str(), &folder) != 0) return false;
  std::error_code error;
  fs::recursive_directory_iterator entry(destination, error);
  for (const fs::recursive_directory_iterator end{}; !error && entry != end; entry.increment(error)) {
    struct stat info {};
    if (::lstat(entry->path().c_str(), &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
      if (info.st_dev != folder.st_dev) return false;
      continue;
    }
    if (!listed.contains(entry->path().lexically_relative(destination).generic_string())) return false;
  }
  return !error;
}

std::optional<fs::path> make_replacement_folder(const fs::path& destination) {
  struct stat folder {};
  struct stat parent {};
  if (!has_own_name(destination) || ::stat(destination.c_str(), &folder) != 0 ||
      ::stat(destination.parent_path().c_str(), &parent) != 0 || folder.st_dev != parent.st_dev) {
    return std::nullopt;
  }
  fs::path replacement = new_replacement_path(destination).concat(kWritingSuffix);
  if (::mkdir(replacement.c_str(), 0700) != 0) return std::nullopt;
  (void)::chmod(replacement.c_str(), folder.st_mode & 07777);
  return replacement;
}

Status replace_backup(const fs::path& destination, const fs::path& replacement) {
  // Named as a complete one first: from here on a kill leaves a whole backup beside the place, cleared by its receipt.
  const fs::path complete = new_replacement_path(destination);
  const auto failed = [](const fs::path& removed) {
    const std::string error = last_system_error_text();
    remove_tree(removed);
    return fail(error);
  };
  if (::rename(replacement.c_str(), complete.c_str()) != 0) return failed(replacement);
  fs::path earlier = complete;
  if (::renameat2(AT_FDCWD, complete.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return failed(complete);
    // A file system without the exchange: two renames, and a cut between them leaves both beside the place.
    earlier = new_replacement_path(destination);
    if (::rename(destination.c_str(), earlier.c_str()) != 0) return failed(complete);
    if (::rename(complete.c_str(), destination.c_str()) != 0) {
      const int error = errno;
      (void)::rename(earlier.c_str(), destination.c_str());
      errno = error;
      return failed(complete);
    }
  }
  (void)sync_folder(destination.parent_path());
  retire(earlier, destination);
  return {};
}

}  // namespace zd::backup
