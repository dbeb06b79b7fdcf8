#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/result.h"

namespace zd::archive {

// A storage root names the Archives whose packages it keeps, and the storage locations registered on its drive, in a
// small file of its own. A drive counts as connected for an Archive, or a location, only while the root found names
// it: an unmounted drive leaves its mount folder behind, empty, on the computer's own disk, and another drive may be
// mounted in its place. Programs of other users, or of other computers on a network drive, may share a root: each
// change of the file is made under the root's lock from the file as it is then, and keeps every id and key another
// program wrote.
inline constexpr std::string_view kStorageIdentityFileName = "archives.json";
inline constexpr std::string_view kStorageIdentityRecordName = "StorageIdentity";
inline constexpr std::string_view kStorageIdentityArchivesKey = "archives";
inline constexpr std::string_view kStorageIdentityLocationsKey = "locations";
// The id of the storage root itself: a token the program writes there once, so that its records know the root again
// wherever and however its drive comes back, and never take a look-alike for it.
inline constexpr std::string_view kStorageIdentityStorageIdKey = "storageId";
// The file whose lock (shared_folder_lock.h) every change of the identity file holds.
inline constexpr std::string_view kStorageIdentityLockName = "archives.lock";
// A damaged file is kept beside it as "archives.json.<uuid>.damaged".
inline constexpr std::string_view kDamagedIdentitySuffix = ".damaged";
// Far above any list of ids one root holds; a longer file is damaged.
inline constexpr std::size_t kStorageIdentityMaxBytes = 1 << 20;
// How much of a damaged file is looked through for the ids it still shows, and for how long: the bounds of any
// outside file.
inline constexpr std::size_t kSalvagedIdentityMaxBytes = std::size_t{512} << 20;
inline constexpr std::chrono::seconds kSalvageTime{10};

inline constexpr std::string_view kStorageRootBusyText =
    "Another program is changing this drive's list of Archives, so the drive is busy. Try again in a moment.";

struct StorageIdentity {
  std::vector<std::string> archives;
  std::vector<std::string> locations;
  // The keys this program does not know, each with the JSON text of its value, written back as they were read.
  std::vector<std::pair<std::string, std::string>> other_keys = {};
  std::string storage_id = {};  // empty until a record of the program needed one

  bool operator==(const StorageIdentity&) const = default;
  bool names_archive(std::string_view id) const;
  bool names_location(std::string_view id) const;
  bool names_nothing() const { return archives.empty() && locations.empty() && other_keys.empty(); }
};

// The ids the identity file of `storage_root` names; none when the root has no such file (a root made before roots
// named their Archives, or no root at all). An unreadable, damaged or too long file is an error.
Result<std::optional<StorageIdentity>> read_storage_identity(const std::filesystem::path& storage_root);
// The same inside a storage root the caller opened, the file never read through a link.
Result<std::optional<StorageIdentity>> read_storage_identity_in(int storage_root);

Result<StorageIdentity> parse_storage_identity(std::string_view text);
// Every id a damaged file still shows: each whole string of it that is a safe id and no key, under the list its last
// key names ("locations", the Archives for "archives" or before any key), or as the root's own id after "storageId";
// what other keys hold is passed over. Fed
// in pieces, so that a file of any length is looked through without holding it whole.
class IdentitySalvage {
 public:
  void feed(std::string_view piece);
  StorageIdentity finish() &&;

 private:
  enum class List { kArchives, kLocations, kStorageId, kNone };

  void end_string();
  void add_pending();

  StorageIdentity found_;
  // The ids found so far, each once, with the list each went to.
  std::unordered_set<std::string> found_archives_;
  std::unordered_set<std::string> found_locations_;
  List list_ = List::kArchives;
  bool in_string_ = false;
  std::string string_;
  bool string_too_long_ = false;
  // The last whole string, until what follows it tells a key from an id.
  std::optional<std::string> pending_;
  bool pending_too_long_ = false;
};
StorageIdentity salvage_storage_identity(std::string_view text);
// The same of the identity file in an open storage root, read without following a link there and within the bounds
// above: nothing for a link, a folder or no file.
StorageIdentity salvage_storage_identity_in(int storage_root);
StorageIdentity salvage_storage_identity_of(const std::filesystem::path& storage_root);
std::string serialize_storage_identity(const StorageIdentity& identity);

// Changes the identity file of `storage_root` under the root's lock: `change` is given what the file names then (a
// missing file names nothing; a damaged one the ids it still shows, and `damaged` true) and answers whether it
// changed anything, and only then is the file written, a damaged one first kept aside. A file rebuilt from a damaged
// one that would be too long again keeps only what `change` puts into an empty one. A change that leaves the file naming no Archive removes the root's
// empty assets folder, and one that leaves it naming nothing removes the file, its lock and the root itself when
// empty: nothing stays on a drive the program no longer uses. No root, or a change that answers an error: nothing.
using IdentityChange = std::function<Result<bool>(StorageIdentity& identity, bool damaged)>;
Status change_storage_identity(const std::filesystem::path& storage_root, const IdentityChange& change);
// The same in a storage root the caller opened (and so checked), never reached again by its path.
Status change_open_storage_identity(int storage_root, const IdentityChange& change);

// Adds the ids the identity file of `storage_root` does not name yet, making the root when it is missing; of the keys
// this program does not know, one the file lacks is added, and a list of ids the file holds under it gets the ids it
// lacks. A damaged file is kept aside and every id it shows is carried over, so that no Archive it named is dropped.
Status name_in_storage_root(const std::filesystem::path& storage_root, const StorageIdentity& added);
// The same in a storage root the caller opened (and so checked), never made again by its path.
Status name_in_open_storage_root(int storage_root, const StorageIdentity& added);
// Takes one Archive's id out of the file (an Archive moved off the drive), keeping every other id. No file, or a
// damaged one (maybe another person's): nothing.
Status unname_archive_in_storage_root(const std::filesystem::path& storage_root, std::string_view archive_id);
Status unname_archive_in_open_storage_root(int storage_root, std::string_view archive_id);
// The same for a storage location the program no longer knows.
Status unname_location_in_storage_root(const std::filesystem::path& storage_root, std::string_view location_id);


// The id of an open storage root whose identity file names at least one Archive or location, given one first when it
// has none yet; empty for a root without such a file. The caller holds INDEX_LOCK.
Result<std::string> storage_id_in(int storage_root);

}  // namespace zd::archive
