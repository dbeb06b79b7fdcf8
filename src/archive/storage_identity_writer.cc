#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "archive/package_dirs.h"
#include "archive/storage_identity.h"
#include "base/file_descriptor.h"
#include "base/system_error.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "util/atomic_file.h"
#include "util/folder_below.h"
#include "util/folder_names.h"
#include "util/shared_folder_lock.h"
#include "util/uuid.h"

namespace zd::archive {
namespace {

const std::string kFileName(kStorageIdentityFileName);

void write_ids(json::JsonWriter& writer, std::string_view key, const std::vector<std::string>& ids) {
  writer.key(key);
  writer.begin_array();
  for (const std::string& id : ids) writer.string(id);
  writer.end_array();
}

bool add_missing(std::vector<std::string>& ids, const std::vector<std::string>& added) {
  bool changed = false;
  for (const std::string& id : added) {
    if (std::ranges::find(ids, id) != ids.end()) continue;
    ids.push_back(id);
    changed = true;
  }
  return changed;
}

// The ids of a value that is a list of strings; none for any other value.
std::optional<std::vector<std::string>> id_list(std::string_view value) {
  json::JsonReader reader(value);
  std::vector<std::string> ids;
  if (!reader.read_list([&] { return reader.read_string(ids.emplace_back()); }) || !reader.finish()) {
    return std::nullopt;
  }
  return ids;
}

// Adds the keys of `added` this program does not know: a key the file lacks with its value, and to a list of ids
// the file already holds under that key the ids it lacks; any other value the file holds stays as it is.
bool add_other_keys(std::vector<std::pair<std::string, std::string>>& keys,
                    const std::vector<std::pair<std::string, std::string>>& added) {
  bool changed = false;
  for (const auto& [key, value] : added) {
    const auto held = std::ranges::find(keys, key, &std::pair<std::string, std::string>::first);
    if (held == keys.end()) {
      keys.emplace_back(key, value);
      changed = true;
      continue;
    }
    auto ids = id_list(held->second);
    const auto added_ids = id_list(value);
    if (!ids || !added_ids || !add_missing(*ids, *added_ids)) continue;
    json::JsonWriter writer;
    writer.begin_array();
    for (const std::string& id : *ids) writer.string(id);
    writer.end_array();
    held->second = writer.take();
    changed = true;
  }
  return changed;
}

// What the identity file of an open, locked storage root names: none without a file; for a damaged one the ids it
// still shows, and whether they are more than a file may hold.
struct Current {
  std::optional<StorageIdentity> identity;
  bool damaged = false;
  bool too_long = false;
};

Current read_current(int storage_root) {
  auto named = read_storage_identity_in(storage_root);
  if (named) return Current{std::move(*named), false, false};
  SalvagedIdentity salvaged = salvage_storage_identity_in(storage_root);
  return Current{std::move(salvaged.identity), true, salvaged.too_long};
}

// The file's text: pretty, or compact where that would pass the bound every reader reads it with; none when even
// that would.
std::optional<std::string> identity_text(const StorageIdentity& identity) {
  std::string text = serialize_storage_identity(identity);
  if (text.size() > kStorageIdentityMaxBytes) text = serialize_storage_identity(identity, json::Layout::kCompact);
  if (text.size() > kStorageIdentityMaxBytes) return std::nullopt;
  return text;
}

Status write_identity(int storage_root, const std::string& text) {
  return write_atomic_in(storage_root, kFileName,
                         std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), AtomicFlush::kNow);
}

// Writes a file rebuilt from a damaged one, the damaged file kept aside under a name of its own, and put back should
// the write fail rather than leave the root naming nothing.
Status replace_damaged(int storage_root, const std::string& text) {
  const std::string aside = kFileName + "." + new_uuid_v4() + std::string(kDamagedIdentitySuffix);
  if (::renameat(storage_root, kFileName.c_str(), storage_root, aside.c_str()) != 0) {
    return fail(last_system_error_text());
  }
  auto written = write_identity(storage_root, text);
  if (!written) (void)::renameat(storage_root, aside.c_str(), storage_root, kFileName.c_str());
  return written;
}

// An empty folder of the root goes, only while it is empty and a real folder there.
void remove_empty_folder(int parent, std::string_view name) {
  (void)::unlinkat(parent, std::string(name).c_str(), AT_REMOVEDIR);
}

// The root once the file names nothing: the file, the lock, and the root itself when that leaves it empty, so that
// a drive the program no longer uses keeps only what the user put on it. The root is found in its parent as the
// folder it is, by device and inode, not by a path that may lead elsewhere by now.
Status leave_root(int folder, SharedFolderLock& lock) {
  if (::unlinkat(folder, kFileName.c_str(), 0) != 0 && errno != ENOENT) return fail(last_system_error_text());
  lock.remove_file();
  struct stat judged {};
  const FileDescriptor parent(::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.valid() || ::fstat(folder, &judged) != 0) return {};
  std::string name;
  (void)for_each_name_in_folder(parent.get(), [&](std::string_view entry) {
    struct stat info {};
    if (name.empty() && ::fstatat(parent.get(), std::string(entry).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        info.st_dev == judged.st_dev && info.st_ino == judged.st_ino) {
      name = entry;
    }
  });
  if (!name.empty()) (void)remove_judged_entry(parent.get(), name, judged);
  return {};
}

Status apply_change(int folder, SharedFolderLock& lock, const IdentityChange& change) {
  Current current = read_current(folder);
  StorageIdentity identity = current.identity.value_or(StorageIdentity());
  const bool had_archives = !identity.archives.empty();
  auto changed = change(identity, current.damaged);
  if (!changed) return fail(std::move(changed.error()));
  if (!*changed) return {};
  // Written again, a damaged file showing more than a file may hold would lose ids: it stays as it is.
  if (current.too_long) return fail(std::string(kStorageRootFullText));
  // Made before anything changes on the drive.
  const auto text = identity_text(identity);
  if (!text) return fail(std::string(kStorageRootFullText));
  if (had_archives && identity.archives.empty()) remove_empty_folder(folder, kAssetsFolderName);
  if (identity.names_nothing()) {
    // Nothing to write: a damaged file that shows nothing stays as it is, to be looked at.
    if (current.damaged || !current.identity) return {};
    return leave_root(folder, lock);
  }
  return current.damaged ? replace_damaged(folder, *text) : write_identity(folder, *text);
}

// Adds the ids and keys of `added` the file lacks; a damaged file is written again, rebuilt.
IdentityChange adding(const StorageIdentity& added) {
  return [&added](StorageIdentity& identity, bool damaged) -> Result<bool> {
    const bool archives_added = add_missing(identity.archives, added.archives);
    const bool locations_added = add_missing(identity.locations, added.locations);
    const bool others_added = add_other_keys(identity.other_keys, added.other_keys);
    return archives_added || locations_added || others_added || damaged;
  };
}

// Only an id the file plainly names is taken out: a damaged one, maybe another person's, is left as it is.
IdentityChange unnaming_archive(std::string_view archive_id) {
  return [archive_id](StorageIdentity& identity, bool damaged) -> Result<bool> {
    return !damaged && std::erase(identity.archives, archive_id) > 0;
  };
}
FileDescriptor open_root(const std::filesystem::path& storage_root) {
  return FileDescriptor(::open(storage_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

std::string serialize_storage_identity(const StorageIdentity& identity, json::Layout layout) {
  json::JsonWriter writer(layout);
  writer.begin_object();
  write_ids(writer, kStorageIdentityArchivesKey, identity.archives);
  if (!identity.locations.empty()) write_ids(writer, kStorageIdentityLocationsKey, identity.locations);
  if (!identity.storage_id.empty()) {
    writer.key(kStorageIdentityStorageIdKey);
    writer.string(identity.storage_id);
  }
  for (const auto& [key, value] : identity.other_keys) {
    writer.key(key);
    writer.raw_value(value);
  }
  writer.end_object();
  return writer.take();
}

Status change_storage_identity(const std::filesystem::path& storage_root, const IdentityChange& change) {
  const FileDescriptor folder = open_root(storage_root);
  if (!folder.valid()) return errno == ENOENT || errno == ENOTDIR ? Status() : fail(last_system_error_text());
  return change_open_storage_identity(folder.get(), change);
}

Status change_open_storage_identity(int storage_root, const IdentityChange& change) {
  auto lock = lock_shared_folder(storage_root, kStorageIdentityLockName, kStorageRootBusyText);
  if (!lock) return fail(std::move(lock.error()));
  auto changed = apply_change(storage_root, *lock, change);
  // The lock file stays only beside an identity file.
  struct stat file {};
  if (::fstatat(storage_root, kFileName.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
    lock->remove_file();
  }
  return changed;
}

Status name_in_storage_root(const std::filesystem::path& storage_root, const StorageIdentity& added) {
  const IdentityChange add = adding(added);
  // A program that left the root as this one made it may take the root away meanwhile: it is made again, once.
  for (int attempt = 0;; ++attempt) {
    std::error_code error;
    std::filesystem::create_directories(storage_root, error);
    if (error) return fail(system_error_text(error));
    const FileDescriptor folder = open_root(storage_root);
    if (!folder.valid()) return fail(last_system_error_text());
    auto named = change_open_storage_identity(folder.get(), add);
    if (named || attempt == 1 || named.error() != system_error_text(ENOENT)) return named;
  }
}

Status name_in_open_storage_root(int storage_root, const StorageIdentity& added) {
  return change_open_storage_identity(storage_root, adding(added));
}

Status unname_archive_in_storage_root(const std::filesystem::path& storage_root, std::string_view archive_id) {
  return change_storage_identity(storage_root, unnaming_archive(archive_id));
}

Status unname_archive_in_open_storage_root(int storage_root, std::string_view archive_id) {
  return change_open_storage_identity(storage_root, unnaming_archive(archive_id));
}

Status unname_location_in_storage_root(const std::filesystem::path& storage_root, std::string_view location_id) {
  return change_storage_identity(storage_root, [&](StorageIdentity& identity, bool damaged) -> Result<bool> {
    return !damaged && std::erase(identity.locations, location_id) > 0;
  });
}

Result<std::string> storage_id_in(int storage_root) {
  const auto named = read_storage_identity_in(storage_root);
  if (named && (!*named || (*named)->names_nothing())) return std::string();
  if (named && !(*named)->storage_id.empty()) return (*named)->storage_id;
  std::string id;
  auto given = change_open_storage_identity(storage_root, [&](StorageIdentity& identity, bool damaged) -> Result<bool> {
    if (identity.names_nothing()) return false;
    const bool new_id = identity.storage_id.empty();
    if (new_id) identity.storage_id = new_uuid_v4();
    id = identity.storage_id;
    return new_id || damaged;
  });
  if (!given) return fail(std::move(given.error()));
  return id;
}

}  // namespace zd::archive
