#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_descriptor.h"
#include "base/result.h"
#include "util/file_identity.h"

namespace zd::archive {

// What a command answers when a link, a file or a mount stands where a folder of the program's should be inside the
// Archive: it is left as it is.
inline constexpr std::string_view kArchiveFolderAlteredText = "The Archive's folder is not as the program left it.";

// The text of a failed opening of one of the program's folders inside the Archive (errno as util/folder_below.h
// leaves it): kArchiveFolderAlteredText, or the system's text.
std::string folder_opening_error_text(int error);

// A storage folder as a journal names it: empty for the Archive root, whose packages lie in <root>/assets, else the
// folder whose "ZizaroduDava Archive" holds them.

// A storage folder as the program's records name it, so that it is known again wherever and however its drive comes
// back (another port, another mount folder), and a look-alike drive (formatted alike, holding the same names) is
// never taken for it: its path, the id its archives.json carries (a token the program wrote there) and the UUID of
// its drive's file system where the system gives one. Never by the drive's device number, which changes with the
// port. The Archive root has no id: the journals that name it are found by the root's own identity.
struct StoragePlace {
  std::string folder;      // empty for the Archive root
  std::string storage_id;  // empty for the Archive root
  std::string drive_uuid;  // empty where unknown
};
// A place as three fields of a record, and back.
inline constexpr std::size_t kStoragePlaceFields = 3;
void append_place_fields(std::vector<std::string>& fields, const StoragePlace& place);
StoragePlace place_of_fields(std::span<const std::string> fields);

// The mark of the package folder `name` in the open folder `folder` (AssetsFolder::mark_of): the SHA-256 of the
// package.key the program wrote in it; none for one without a readable key.
std::optional<std::string> package_mark(int folder, std::string_view name);

// The storage folder of one of the program's package folders (<storage root>/assets/<asset id>); none for a path of
// any other shape.
std::optional<std::string> storage_folder_of_package(const std::filesystem::path& root,
                                                     const std::filesystem::path& package_folder);

// A package folder as the locators name it (<storage root>/assets/<asset id>), opened as AssetsFolder reaches it, for
// work inside it through the opened folder. Invalid while it or its drive is missing; kArchiveFolderAlteredText when
// a link, a file or a mount stands on the way.
Result<FileDescriptor> open_package_folder(const std::filesystem::path& root, const std::filesystem::path& package_folder);

// The assets folder holding such a package folder, opened as open_package_folder reaches it, for loops that look into
// many packages of one storage folder; invalid, with errno as its opening left it, or EINVAL for a path of any other
// shape.
FileDescriptor open_assets_folder_of(const std::filesystem::path& root, const std::filesystem::path& package_folder);

// The assets folder of a storage folder, opened once: the Archive root or the storage folder as named (the user may
// keep it behind a link), then "ZizaroduDava Archive" and "assets" without following a link or entering a mount.
// Everything a command or a repair does in it goes through the opened folder, never by its path again, so that a
// drive pulled or swapped meanwhile never gets the work: a folder made, renamed or removed lands on the drive that
// was checked, or nowhere. Each package folder in it is reached by name, never through a link, so that nothing
// another Archive or another person keeps there is ever touched.
class AssetsFolder {
 public:
  // For a repair: none while nothing can be judged there now: the storage folder or its "ZizaroduDava Archive"
  // missing or no real folder, or its archives.json not naming `archive_id` (a drive away, another drive mounted in
  // its place, or one that only other Archives use). One that holds nothing when there is no real "assets" folder.
  static std::optional<AssetsFolder> open(const std::filesystem::path& root, std::string_view storage_folder,
                                          std::string_view archive_id);
  // The same for a place a record names, only where it is proven that very place: its archives.json carries the
  // recorded id and, where both are known, its drive the recorded UUID, whichever Archives it names now. Nothing is
  // settled by a mismatch: a place not proven is none.
  static std::optional<AssetsFolder> open(const std::filesystem::path& root, const StoragePlace& place,
                                          std::string_view archive_id);

  // For a command's work: the same, checked through the opened folder to name `archive_id` (a storage folder's
  // archives.json), its "assets" made through it when missing and `make_assets` says so. kDriveNotConnectedText while
  // its drive is away or another is in its place, kArchiveFolderAlteredText for a link, a file or a mount on the
  // way. Nothing is ever made by path: not the storage folder, its "ZizaroduDava Archive", nor anything above them.
  static Result<AssetsFolder> open_for_work(const std::filesystem::path& root, std::string_view storage_folder,
                                            std::string_view archive_id, bool make_assets = true);
  // The same for a storage root the caller opened and checked itself: the Archive root (an empty `storage_folder`)
  // or the "ZizaroduDava Archive" of `storage_folder`.
  static Result<AssetsFolder> in_storage_root(const std::filesystem::path& root, std::string storage_folder,
                                              FileDescriptor storage, bool make_assets = true);

  // The opened assets folder; invalid for one that holds nothing.
  int descriptor() const { return folder_.get(); }
  // The storage root it is in.
  int storage_descriptor() const { return storage_.get(); }
  // `name` in the opened folder as a path, for work that takes paths: it reaches the folder opened, wherever its
  // drive went since (util/folder_below.h). Valid while this stays.
  std::filesystem::path path_of(std::string_view name) const;
  // The place as a record names it, its id written into its archives.json first when it has none yet, and remembered
  // (known_places.h). The caller holds INDEX_LOCK.
  Result<StoragePlace> recorded_place() const;
  // The mark of the package folder of that name: the SHA-256 of the package.key the program wrote in it, which no
  // other package shares (a restore or an import writes a new key; a move's copy shares its source's). None for one
  // without a readable key.
  std::optional<std::string> mark_of(std::string_view name) const;

  // Whether the storage folder's path still leads to the folder opened, checked before the catalogue names a place in
  // it or anything elsewhere goes for it: kDriveNotConnectedText once its drive was pulled or swapped.
  Status still_reached() const;

  // A real folder by that name, no link to one.
  bool holds_folder(std::string_view name) const;
  // The identity of what is at the name, not followed.
  std::optional<FileIdentity> identity_of(std::string_view name) const;
  // Both are one folder, by device and inode.
  bool is_same_folder(const AssetsFolder& other) const;

  // Makes the private folder `name`, never over anything there.
  Status make_folder(const std::string& name) const;
  // Removes a package folder and all it holds (remove_tree_at): never through a link, never into a mount. Nothing to
  // do when there is none; kArchiveFolderAlteredText when a link, a file or a mount at its place or inside stays.
  Status remove_package(std::string_view name) const;
  // Removes a folder of the program's own that a record names with its token (util/folder_below.h,
  // remove_own_folder): with all it holds while its `token_file` has the digest `token`, or while it is empty.
  // Nothing there is done with; kArchiveFolderAlteredText when anything else stands at the name, which stays.
  Status remove_own(std::string_view name, std::string_view token_file, std::string_view token) const;
  // The same for a package folder by its mark.
  Status remove_marked(std::string_view name, std::string_view mark) const;
  // Removes the folder of that name with all it holds when it is the folder of `identity`; anything else by that name
  // is left. Fails when that folder stays.
  Status remove_folder(std::string_view name, const FileIdentity& identity) const;
  // Renames the folder of that name, when it is the folder of `identity`, to the name `to_name` in `to`, never over
  // anything there: 0, or the errno value of the failure (ENOENT when it is not that folder).
  int rename_folder(std::string_view name, const FileIdentity& identity, const AssetsFolder& to,
                    std::string_view to_name) const;
  // The same to the same name in `to`, as a status.
  Status move_folder_to(std::string_view name, const FileIdentity& identity, const AssetsFolder& to) const;
  // Puts the renames and folders made in it on the device.
  Status sync() const;

 private:
  AssetsFolder(std::filesystem::path root, std::string storage_folder, FileDescriptor storage, FileDescriptor folder);

  std::filesystem::path root_;          // the Archive root
  std::filesystem::path storage_root_;  // as named
  std::string storage_folder_;          // as a record names it
  FileDescriptor storage_;
  FileDescriptor folder_;  // none: holds nothing
};

}  // namespace zd::archive
