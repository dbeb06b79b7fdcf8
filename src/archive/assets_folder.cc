/*
 * Opens a storage folder's storage root and its assets folder once, as descriptors, and does every
 * later make, rename, removal and check through them. The openers differ in strictness: open for a
 * repair gives none on any doubt, the StoragePlace overload also proves the place by its recorded
 * id and drive UUID, and open_for_work and in_storage_root give error texts. Free helpers map a
 * package path back to its storage folder and open it the same way. The storage_root_ path is kept
 * so that still_reached can reopen it and compare it with the held descriptor.
 */
#include "archive/assets_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "archive/drives.h"
#include "archive/known_places.h"
#include "archive/package_dirs.h"
#include "archive/storage_identity.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "package/package_format.h"
#include "util/canonical_path.h"
#include "util/folder_below.h"
#include "util/no_replace_rename.h"
#include "util/safe_id.h"
#include "util/tree_removal.h"

namespace zd::archive {
namespace {

namespace fs = std::filesystem;

// For example, storage folder "/m/Field" gives "/m/Field" joined with kStorageFolderName, and an
// empty one gives root itself; still_reached reopens this path.
fs::path storage_root_of(const fs::path& root, std::string_view storage_folder) {
  return storage_folder.empty() ? root : fs::path(storage_folder) / kStorageFolderName;
}

// The storage root of a storage folder, the Archive root opened as named, a storage folder's "ZizaroduDava Archive"
// below it as the program's own; errno as open_folder_below leaves it.
FileDescriptor open_storage_root(const fs::path& root, std::string_view storage_folder) {
  if (storage_folder.empty()) return open_folders_below(root, {});
  return open_folders_below(fs::path(storage_folder), {kStorageFolderName});
}

// Whether the storage root opened is one `archive_id` keeps its packages in: the Archive root always, a storage
// folder's only while its archives.json names it.
bool keeps_archive(int storage_root, std::string_view storage_folder, std::string_view archive_id) {
  if (storage_folder.empty()) return true;
  const auto named = read_storage_identity_in(storage_root);
  // A failed read, an absent archives.json, or one not naming archive_id all count as not kept.
  return named && *named && (*named)->names_archive(archive_id);
}

// The assets folder of a storage folder, reached as AssetsFolder::open reaches it; errno as open_folder_below leaves
// it.
FileDescriptor open_assets_folder(const fs::path& root, std::string_view storage_folder) {
  const FileDescriptor storage = open_storage_root(root, storage_folder);
  return storage.valid() ? open_folder_below(storage.get(), kAssetsFolderName) : FileDescriptor();
}

}  // namespace

std::string folder_opening_error_text(int error) {
  // is_not_own_folder errors get the altered-folder text; any other errno gets the system's text.
  return is_not_own_folder(error) ? std::string(kArchiveFolderAlteredText) : system_error_text(error);
}

std::optional<std::string> storage_folder_of_package(const fs::path& root, const fs::path& package_folder) {
  const fs::path assets = package_folder.parent_path();
  // Only <storage root>/assets/<safe id> qualifies; "/r/assets/a1" passes, "/r/other/a1" does not.
  if (assets.filename() != kAssetsFolderName || !is_safe_id(package_folder.filename().native())) return std::nullopt;
  const fs::path storage_root = assets.parent_path();
  // same_folder rather than path equality, so a root reached by another spelling still maps to the
  // empty string of the Archive root.
  if (same_folder(storage_root, root)) return std::string();
  if (storage_root.filename() != kStorageFolderName) return std::nullopt;
  // For "/m/Field/<storage folder name>/assets/a1" this is "/m/Field".
  return storage_root.parent_path().native();
}

void append_place_fields(std::vector<std::string>& fields, const StoragePlace& place) {
  // The order folder, storage_id, drive_uuid must match the indices place_of_fields reads back.
  fields.insert(fields.end(), {place.folder, place.storage_id, place.drive_uuid});
}

StoragePlace place_of_fields(std::span<const std::string> fields) {
  // A record with fewer than three fields yields an empty place, the Archive root's; any extra
  // fields are ignored.
  return fields.size() < kStoragePlaceFields ? StoragePlace() : StoragePlace{fields[0], fields[1], fields[2]};
}

std::optional<AssetsFolder> AssetsFolder::open(const fs::path& root, std::string_view storage_folder,
                                               std::string_view archive_id) {
  FileDescriptor storage = open_storage_root(root, storage_folder);
  if (!storage.valid() || !keeps_archive(storage.get(), storage_folder, archive_id)) return std::nullopt;
  FileDescriptor assets = open_folder_below(storage.get(), kAssetsFolderName);
  // A missing assets folder, or a link or mount at its name, still gives an AssetsFolder that
  // holds nothing, so a repair judges it empty and never enters it; any other failure gives none.
  if (!assets.valid() && errno != ENOENT && !is_not_own_folder(errno)) return std::nullopt;
  return AssetsFolder(root, std::string(storage_folder), std::move(storage), std::move(assets));
}

std::optional<AssetsFolder> AssetsFolder::open(const fs::path& root, const StoragePlace& place,
                                               std::string_view archive_id) {
  // The Archive root has no id to prove, so the plain open, which always keeps it, decides.
  if (place.folder.empty()) return open(root, place.folder, archive_id);
  // Proven by the id the program wrote there, whichever Archives it names now: a move cut off before it named its
  // Archive there still finds the folders it made.
  FileDescriptor storage = open_storage_root(root, place.folder);
  if (!storage.valid()) return std::nullopt;
  FileDescriptor assets = open_folder_below(storage.get(), kAssetsFolderName);
  if (!assets.valid() && errno != ENOENT && !is_not_own_folder(errno)) return std::nullopt;
  // The descriptor has moved into the new object, so the id check below reads through
  // folder->storage_.
  std::optional<AssetsFolder> folder(AssetsFolder(root, place.folder, std::move(storage), std::move(assets)));
  const auto named = read_storage_identity_in(folder->storage_.get());
  // An empty recorded id never matches, and neither does an unreadable or absent archives.json;
  // archive_id is not consulted here.
  if (place.storage_id.empty() || !named || !*named || (*named)->storage_id != place.storage_id) return std::nullopt;
  const std::string uuid = file_system_uuid(folder->storage_.get());
  // The UUID only decides when both sides know one; with either empty, the id alone proves the
  // place.
  if (!place.drive_uuid.empty() && !uuid.empty() && uuid != place.drive_uuid) return std::nullopt;
  return folder;
}

Result<AssetsFolder> AssetsFolder::open_for_work(const fs::path& root, std::string_view storage_folder,
                                                 std::string_view archive_id, bool make_assets) {
  FileDescriptor storage = open_storage_root(root, storage_folder);
  if (!storage.valid()) {
    // A path that is gone or not a directory reads as a drive away, not as a system error.
    if (errno == ENOENT || errno == ENOTDIR) return fail(std::string(kDriveNotConnectedText));
    return fail(folder_opening_error_text(errno));
  }
  // A storage root whose archives.json does not name this Archive is treated as another drive in
  // its place.
  if (!keeps_archive(storage.get(), storage_folder, archive_id)) return fail(std::string(kDriveNotConnectedText));
  return in_storage_root(root, std::string(storage_folder), std::move(storage), make_assets);
}

Result<AssetsFolder> AssetsFolder::in_storage_root(const fs::path& root, std::string storage_folder,
                                                   FileDescriptor storage, bool make_assets) {
  FileDescriptor assets = make_assets ? open_or_make_folder_below(storage.get(), kAssetsFolderName, 0777)
                                      : open_folder_below(storage.get(), kAssetsFolderName);
  // Without make_assets, a missing assets folder is accepted as one that holds nothing; with it,
  // any failure is an error.
  if (!assets.valid() && (make_assets || errno != ENOENT)) return fail(folder_opening_error_text(errno));
  return AssetsFolder(root, std::move(storage_folder), std::move(storage), std::move(assets));
}

AssetsFolder::AssetsFolder(fs::path root, std::string storage_folder, FileDescriptor storage, FileDescriptor folder)
    : root_(std::move(root)),
      storage_root_(storage_root_of(root_, storage_folder)),
      storage_folder_(std::move(storage_folder)),
      storage_(std::move(storage)),
      folder_(std::move(folder)) {}

Result<StoragePlace> AssetsFolder::recorded_place() const {
  // The Archive root is recorded as an all-empty place.
  if (storage_folder_.empty()) return StoragePlace{};
  auto id = storage_id_in(storage_.get());
  if (!id) return fail(std::move(id.error()));
  // A root that names nothing cannot be told again: no record may name it.
  if (id->empty()) return fail(std::string(kDriveNotConnectedText));
  StoragePlace place{storage_folder_, std::move(*id), file_system_uuid(storage_.get())};
  remember_place(root_, place);
  return place;
}

std::optional<std::string> package_mark(int folder, std::string_view name) {
  // A negative descriptor, from a folder holding nothing, gives none without any lookup.
  if (folder < 0) return std::nullopt;
  return token_in(folder, name, kPackageKeyFileName);
}

std::optional<std::string> AssetsFolder::mark_of(std::string_view name) const {
  return package_mark(folder_.get(), name);
}

Status AssetsFolder::remove_own(std::string_view name, std::string_view token_file, std::string_view token) const {
  // A folder holding nothing has nothing to remove and counts as done; a false from
  // remove_own_folder means something else stands at the name.
  if (!folder_.valid() || remove_own_folder(folder_.get(), name, token_file, token)) return {};
  return fail(std::string(kArchiveFolderAlteredText));
}

Status AssetsFolder::remove_marked(std::string_view name, std::string_view mark) const {
  return remove_own(name, kPackageKeyFileName, mark);
}

fs::path AssetsFolder::path_of(std::string_view name) const { return path_in_open_folder(folder_.get(), name); }

Status AssetsFolder::still_reached() const {
  // The path is reopened and compared by identity: if a swapped drive now answers at the same
  // path, the identities differ and the drive counts as not connected.
  const FileDescriptor now = open_folders_below(storage_root_, {});
  const auto reached = now.valid() ? identity_of_open(now.get()) : std::nullopt;
  if (!reached || reached != identity_of_open(storage_.get())) return fail(std::string(kDriveNotConnectedText));
  // With no assets folder held, the storage root alone has to match.
  if (!folder_.valid()) return {};
  // The assets folder is looked up through the fresh descriptor, so a folder replaced by name
  // since opening is caught.
  const auto assets = identity_at(now.get(), std::string(kAssetsFolderName));
  if (!assets || assets != identity_of_open(folder_.get())) return fail(std::string(kArchiveFolderAlteredText));
  return {};
}

bool AssetsFolder::holds_folder(std::string_view name) const {
  struct stat info {};
  // AT_SYMLINK_NOFOLLOW makes a link to a directory report as a link, so only a real folder
  // passes.
  return folder_.valid() && ::fstatat(folder_.get(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(info.st_mode);
}

Result<FileDescriptor> open_package_folder(const fs::path& root, const fs::path& package_folder) {
  const std::optional<std::string> storage_folder = storage_folder_of_package(root, package_folder);
  if (!storage_folder) return fail(std::string(kPackageNotInArchiveText));
  const FileDescriptor assets = open_assets_folder(root, *storage_folder);
  // When the assets folder is missing, this stays invalid and errno is the one its opening left.
  FileDescriptor package = assets.valid() ? open_folder_below(assets.get(), package_folder.filename().native()) : FileDescriptor();
  // A missing package or assets folder (ENOENT) is success with an invalid descriptor; any other
  // errno is an error.
  if (!package.valid() && errno != ENOENT) return fail(folder_opening_error_text(errno));
  return package;
}

FileDescriptor open_assets_folder_of(const fs::path& root, const fs::path& package_folder) {
  const std::optional<std::string> storage_folder = storage_folder_of_package(root, package_folder);
  if (!storage_folder) {
    // EINVAL lets a caller tell a path of the wrong shape from a missing folder.
    errno = EINVAL;
    return {};
  }
  return open_assets_folder(root, *storage_folder);
}

std::optional<FileIdentity> AssetsFolder::identity_of(std::string_view name) const {
  if (!folder_.valid()) return std::nullopt;
  return identity_at(folder_.get(), std::string(name));
}

bool AssetsFolder::is_same_folder(const AssetsFolder& other) const {
  // Two folders that both hold nothing are never the same.
  if (!folder_.valid() || !other.folder_.valid()) return false;
  const auto mine = identity_of_open(folder_.get());
  return mine && mine == identity_of_open(other.folder_.get());
}

Status AssetsFolder::make_folder(const std::string& name) const {
  // mkdirat fails when anything at all is at the name, so nothing is ever made over it; a folder
  // holding nothing also fails here.
  if (::mkdirat(folder_.get(), name.c_str(), 0700) != 0) return fail(last_system_error_text());
  return {};
}

Status AssetsFolder::remove_package(std::string_view name) const {
  // Nothing at the name, or nothing held, means there is nothing to remove.
  if (!folder_.valid() || !identity_of(name)) return {};
  if (!remove_tree_at(folder_.get(), std::string(name))) return fail(std::string(kArchiveFolderAlteredText));
  return {};
}


Status AssetsFolder::remove_folder(std::string_view name, const FileIdentity& identity) const {
  // Another folder or nothing at the name is left alone, and the call counts as done.
  if (identity_of(name) != identity) return {};
  // A package's key last, so that one cut off half removed is still known by its mark.
  if (remove_tree_at(folder_.get(), std::string(name), identity, kPackageKeyFileName) || identity_of(name) != identity) {
    return {};
  }
  return fail(std::string(kArchiveFolderAlteredText));
}

int AssetsFolder::rename_folder(std::string_view name, const FileIdentity& identity, const AssetsFolder& to,
                                std::string_view to_name) const {
  if (!folder_.valid() || !to.folder_.valid()) return ENOENT;
  // holds_folder rules out a link, and a mismatched identity is reported as ENOENT, like a missing
  // folder.
  if (!holds_folder(name) || identity_of(name) != identity) return ENOENT;
  return rename_no_replace(folder_.get(), std::string(name).c_str(), to.folder_.get(), std::string(to_name).c_str());
}

Status AssetsFolder::move_folder_to(std::string_view name, const FileIdentity& identity, const AssetsFolder& to) const {
  // The folder keeps its name in the target folder.
  const int failed = rename_folder(name, identity, to, name);
  return failed == 0 ? Status() : fail(system_error_text(failed));
}

Status AssetsFolder::sync() const {
  // A folder holding nothing has nothing to sync.
  if (!folder_.valid()) return {};
  return full_sync(folder_.get());
}

}  // namespace zd::archive
