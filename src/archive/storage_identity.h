#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd::archive {

// A storage root names the Archives whose packages it keeps, and the storage locations registered on its drive, in a
// small file of its own. A drive counts as connected for an Archive, or a location, only while the root found names
// it: an unmounted drive leaves its mount folder behind, empty, on the computer's own disk, and another drive may be
// mounted in its place.
inline constexpr std::string_view kStorageIdentityFileName = "archives.json";
inline constexpr std::string_view kStorageIdentityRecordName = "StorageIdentity";
inline constexpr std::string_view kStorageIdentityArchivesKey = "archives";
inline constexpr std::string_view kStorageIdentityLocationsKey = "locations";
// The id of the storage root itself: a token the program writes there once, so that its records know the root again
// wherever and however its drive comes back, and never take a look-alike for it.
inline constexpr std::string_view kStorageIdentityStorageIdKey = "storageId";
// A damaged file is kept beside it as "archives.json.<uuid>.damaged".
inline constexpr std::string_view kDamagedIdentitySuffix = ".damaged";
// Far above any list of ids one root holds.
inline constexpr std::size_t kStorageIdentityMaxBytes = 1 << 20;

struct StorageIdentity {
  std::vector<std::string> archives;
  std::vector<std::string> locations;
  std::string storage_id = {};  // empty until a record of the program needed one

  bool operator==(const StorageIdentity&) const = default;
  bool names_archive(std::string_view id) const;
  bool names_location(std::string_view id) const;
};

// The ids the identity file of `storage_root` names; none when the root has no such file (a root made before roots
// named their Archives, or no root at all). An unreadable or damaged file is an error.
Result<std::optional<StorageIdentity>> read_storage_identity(const std::filesystem::path& storage_root);
// The same inside a storage root the caller opened, the file never read through a link.
Result<std::optional<StorageIdentity>> read_storage_identity_in(int storage_root);

Result<StorageIdentity> parse_storage_identity(std::string_view text);
// Every id a damaged file still shows: each whole string of it that is a safe id and no key, under the list its last
// key names ("locations", else the Archives), or as the root's own id after "storageId".
StorageIdentity salvage_storage_identity(std::string_view text);
// The same of the identity file in `storage_root` (or an open one), read without following a link there and no
// further than a whole file may be: nothing for a link, a folder or no file.
StorageIdentity salvage_storage_identity_in(int storage_root);
StorageIdentity salvage_storage_identity_of(const std::filesystem::path& storage_root);
std::string serialize_storage_identity(const StorageIdentity& identity);

// Adds the ids the identity file of `storage_root` does not name yet, making the root when it is missing. A damaged
// file is kept aside and every id it shows is carried over, so that no Archive it named is dropped. The caller holds
// INDEX_LOCK, which keeps two of these from losing each other's ids.
Status name_in_storage_root(const std::filesystem::path& storage_root, const StorageIdentity& added);
// The same in a storage root the caller opened (and so checked), never made again by its path.
Status name_in_open_storage_root(int storage_root, const StorageIdentity& added);
// Takes one Archive's id out of the file (an Archive moved off the drive), keeping every other id. No file, or a
// damaged one: nothing.
Status unname_archive_in_storage_root(const std::filesystem::path& storage_root, std::string_view archive_id);
Status unname_archive_in_open_storage_root(int storage_root, std::string_view archive_id);

// The id of an open storage root whose identity file names at least one Archive or location, given one first when it
// has none yet; empty for a root without such a file. The caller holds INDEX_LOCK.
Result<std::string> storage_id_in(int storage_root);

}  // namespace zd::archive
