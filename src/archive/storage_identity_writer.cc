#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <system_error>

#include "archive/storage_identity.h"
#include "base/file_descriptor.h"
#include "base/system_error.h"
#include "json/json_writer.h"
#include "util/atomic_file.h"
#include "util/uuid.h"

namespace zd::archive {
namespace {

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

// The identity file of an open storage root as it is to be changed: the ids it names, or, for a damaged file, the
// ids it still shows, the file itself then kept aside under a name of its own.
struct Current {
  StorageIdentity identity;
  bool exists = false;
  std::optional<std::string> damaged_aside;
};

Result<Current> read_current(int storage_root) {
  auto named = read_storage_identity_in(storage_root);
  if (named) return Current{*named ? std::move(**named) : StorageIdentity(), named->has_value(), std::nullopt};
  Current current{salvage_storage_identity_in(storage_root), true, std::string(kStorageIdentityFileName) + "." + new_uuid_v4() +
                                                      std::string(kDamagedIdentitySuffix)};
  if (::renameat(storage_root, std::string(kStorageIdentityFileName).c_str(), storage_root,
                 current.damaged_aside->c_str()) != 0) {
    return fail(last_system_error_text());
  }
  return current;
}

Status write_identity(int storage_root, const Current& current) {
  const std::string text = serialize_storage_identity(current.identity);
  auto written = write_atomic_in(storage_root, kStorageIdentityFileName,
                                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                 AtomicFlush::kNow);
  // The damaged file goes back to its name rather than leave the root naming nothing.
  if (!written && current.damaged_aside) {
    (void)::renameat(storage_root, current.damaged_aside->c_str(), storage_root,
                     std::string(kStorageIdentityFileName).c_str());
  }
  return written;
}

Result<FileDescriptor> open_storage_root(const std::filesystem::path& storage_root) {
  FileDescriptor folder(::open(storage_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return fail(last_system_error_text());
  return folder;
}

}  // namespace

std::string serialize_storage_identity(const StorageIdentity& identity) {
  json::JsonWriter writer(json::Layout::kPretty);
  writer.begin_object();
  write_ids(writer, kStorageIdentityArchivesKey, identity.archives);
  if (!identity.locations.empty()) write_ids(writer, kStorageIdentityLocationsKey, identity.locations);
  if (!identity.storage_id.empty()) {
    writer.key(kStorageIdentityStorageIdKey);
    writer.string(identity.storage_id);
  }
  writer.end_object();
  return writer.take();
}

Status name_in_storage_root(const std::filesystem::path& storage_root, const StorageIdentity& added) {
  std::error_code error;
  std::filesystem::create_directories(storage_root, error);
  if (error) return fail(system_error_text(error));
  auto folder = open_storage_root(storage_root);
  if (!folder) return fail(std::move(folder.error()));
  return name_in_open_storage_root(folder->get(), added);
}

Status name_in_open_storage_root(int storage_root, const StorageIdentity& added) {
  auto current = read_current(storage_root);
  if (!current) return fail(std::move(current.error()));
  const bool archives_added = add_missing(current->identity.archives, added.archives);
  const bool locations_added = add_missing(current->identity.locations, added.locations);
  if (current->exists && !current->damaged_aside && !archives_added && !locations_added) return {};
  return write_identity(storage_root, *current);
}

Status unname_archive_in_storage_root(const std::filesystem::path& storage_root, std::string_view archive_id) {
  const FileDescriptor folder(::open(storage_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return errno == ENOENT || errno == ENOTDIR ? Status() : fail(last_system_error_text());
  return unname_archive_in_open_storage_root(folder.get(), archive_id);
}

Status unname_archive_in_open_storage_root(int storage_root, std::string_view archive_id) {
  // Only an id the file plainly names is taken out: a damaged one, maybe another person's, is left as it is.
  auto named = read_storage_identity_in(storage_root);
  if (!named || !*named) return {};
  Current current{std::move(**named), true, std::nullopt};
  if (std::erase(current.identity.archives, archive_id) == 0) return {};
  return write_identity(storage_root, current);
}

Result<std::string> storage_id_in(int storage_root) {
  const auto named = read_storage_identity_in(storage_root);
  if (named && (!*named || ((*named)->archives.empty() && (*named)->locations.empty()))) return std::string();
  if (named && !(*named)->storage_id.empty()) return (*named)->storage_id;
  auto current = read_current(storage_root);
  if (!current) return fail(std::move(current.error()));
  if (current->identity.storage_id.empty()) current->identity.storage_id = new_uuid_v4();
  if (auto written = write_identity(storage_root, *current); !written) return fail(std::move(written.error()));
  return current->identity.storage_id;
}

}  // namespace zd::archive
