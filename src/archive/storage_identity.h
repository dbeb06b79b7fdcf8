#pragma once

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
#include "json/json_writer.h"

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
// Far above any list of ids one root holds; a longer file is damaged, and the program writes none (compact where the
// pretty layout would pass this).
inline constexpr std::size_t kStorageIdentityMaxBytes = 1 << 20;
// How much of a damaged file is looked through for the ids it still shows: every file the program writes, and one an
// earlier version wrote pretty past the bound, with room for a hole of some megabytes in it.
inline constexpr std::size_t kSalvagedIdentityMaxBytes = 4 * kStorageIdentityMaxBytes;

inline constexpr std::string_view kStorageRootBusyText =
    "Another program is changing this drive's list of Archives, so the drive is busy. Try again in a moment.";
inline constexpr std::string_view kStorageRootFullText =
    "This drive's list of Archives is full, so it cannot name another.";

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

// What a damaged file still shows, and whether that is more than one file may hold (kStorageIdentityMaxBytes), when
// it cannot be written again whole.
struct SalvagedIdentity {
  StorageIdentity identity;
  bool too_long = false;

  bool operator==(const SalvagedIdentity&) const = default;
};

// Every id a damaged file still shows: each whole string of it that is a safe id and no key, under the list the last
// key of the file's own object names ("locations", the Archives for "archives" or before any key), or as the root's
// own id after the first "storageId"; the value of any other key of that object is kept as its JSON text when it is
// whole. A key inside another key's value names nothing, and a string ends at its closing quote, never at an escaped
// one. Fed in pieces, so that a file is looked through without holding it whole; once what it found passes what a
// file may hold, it is too long and looks no further.
class IdentitySalvage {
 public:
  void feed(std::string_view piece);
  bool too_long() const { return too_long_; }
  SalvagedIdentity finish() &&;

 private:
  enum class List { kArchives, kLocations, kStorageId, kOther, kNone };
  // A whole string, until what follows it tells a key from a value.
  struct Pending {
    std::string text;  // as it stands in the file, escapes and all
    bool too_long = false;
    bool escaped = false;
    std::size_t depth = 0;  // of the arrays and objects it stands in
  };

  std::size_t read_in_string(std::string_view piece, std::size_t at);
  void read_outside_string(char c);
  void key();
  void value();
  void add_id(std::string id, bool location);
  void end_other_value();
  void keep(std::size_t bytes);
  void capture(std::string_view bytes);

  StorageIdentity found_;
  // The ids found so far, each once, with the list each went to.
  std::unordered_set<std::string> found_archives_;
  std::unordered_set<std::string> found_locations_;
  // A lower bound of what the file written again would take.
  std::size_t kept_bytes_ = 0;
  bool too_long_ = false;
  List list_ = List::kArchives;
  std::size_t depth_ = 0;
  bool in_string_ = false;
  bool escape_next_ = false;
  Pending string_;
  std::optional<Pending> pending_;
  // The value of a key this program does not know, read until it ends at its key's depth.
  bool capturing_ = false;
  std::string captured_key_;
  std::string captured_;
  std::size_t captured_depth_ = 0;
  bool captured_too_long_ = false;
};
SalvagedIdentity salvage_storage_identity(std::string_view text);
// The same of the identity file in an open storage root, read without following a link there and within the bounds
// above: nothing for a link, a folder or no file. A file judged once is not read again while it stays as it was.
SalvagedIdentity salvage_storage_identity_in(int storage_root);
SalvagedIdentity salvage_storage_identity_of(const std::filesystem::path& storage_root);
// The file's text, pretty as the program writes it unless it would pass kStorageIdentityMaxBytes so.
std::string serialize_storage_identity(const StorageIdentity& identity, json::Layout layout = json::Layout::kPretty);

// Changes the identity file of `storage_root` under the root's lock: `change` is given what the file names then (a
// missing file names nothing; a damaged one the ids it still shows, and `damaged` true) and answers whether it
// changed anything, and only then is the file written, a damaged one first kept aside. The file is written pretty, or
// compact where that would pass the bound it is read with; a change that would pass it even so, or that would write
// again a damaged file showing more than a file may hold, is refused with kStorageRootFullText and writes nothing, so
// that no id is dropped. A change that leaves the file naming no Archive removes the root's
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
