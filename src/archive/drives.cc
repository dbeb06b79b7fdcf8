/*
 * Decides where each Archive's packages live and whether its drive is present, by whether the
 * archives.json identity in the storage folder's "ZizaroduDava Archive" names that Archive, not by
 * the path alone. refresh_archive_drives sets the flags a listing shows. archive_storage_root
 * answers a root only while its drive is connected and writable. name_storage_roots writes the
 * missing names into a root, and only for Archives that the root's own packages prove to be there.
 * Roots are compared as paths built from each record's trimmed storage folder.
 */
#include "archive/drives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "archive/package_dirs.h"
#include "archive/package_proof.h"
#include "archive/storage_identity.h"
#include "base/utf8.h"

namespace zd::archive {
namespace {

bool is_folder(const std::filesystem::path& path) {
  // The error_code overload answers false for a missing or unreadable path instead of throwing.
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// How many of an Archive's packages are looked at before a storage root is named for it.
constexpr std::size_t kCheckedPackages = 4;

std::filesystem::path storage_root_of(std::string_view folder) {
  return std::filesystem::path(folder) / kStorageFolderName;
}

// Paths compare equal with or without a trailing slash: "Storage/" and "Storage" both give
// "Storage/ZizaroduDava Archive".
bool kept_in(const Archive& archive, const std::filesystem::path& storage_root) {
  const std::string_view folder = storage_folder(archive);
  return !folder.empty() && storage_root_of(folder) == storage_root;
}

bool is_real_folder(const std::filesystem::path& path) {
  struct stat info {};
  // lstat does not follow links, so a link to a folder is not taken for a package folder.
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The first few of the Archive's assets each have their package in the root, as the package's own records prove; at
// least one was looked at.
bool holds_packages_of(const std::filesystem::path& storage_root, const Archive& archive, const ArchiveIndex& index) {
  // Only this Archive's assets count, and at most four of them: of ten, the first four in
  // catalogue order decide. One that fails answers false, and an Archive without assets is never
  // proven.
  std::size_t checked = 0;
  for (const Asset& asset : index.assets) {
    if (checked == kCheckedPackages) break;
    if (asset.archive_id != archive.id) continue;
    const auto folder = default_package_dir(storage_root, asset.id);
    if (!folder || !is_real_folder(*folder) || !package_proves_asset(*folder, asset)) return false;
    ++checked;
  }
  return checked > 0;
}

// The locations of the Archives kept in the root that it names.
std::vector<std::string> locations_of_named(const std::filesystem::path& storage_root, const StorageIdentity& named,
                                            std::span<const Archive> archives) {
  std::vector<std::string> locations;
  for (const Archive& archive : archives) {
    // Only Archives that the root names (or will name) and that carry a storage location are
    // considered; each location already named is skipped.
    if (!kept_in(archive, storage_root) || !named.names_archive(archive.id) || !archive.storage_location_id) continue;
    if (!named.names_location(*archive.storage_location_id)) locations.push_back(*archive.storage_location_id);
  }
  return locations;
}

}  // namespace

std::string_view storage_folder(const Archive& archive) {
  // A whitespace-only path trims to empty, so that Archive counts as kept in the Archive root.
  return archive.storage_path ? trim_unicode_space(*archive.storage_path) : std::string_view();
}

bool drive_online(const Archive& archive) {
  const std::string_view folder = storage_folder(archive);
  if (folder.empty()) return true;
  const std::filesystem::path storage_root = storage_root_of(folder);
  // Both a failed read and a missing file answer offline.
  const auto named = read_storage_identity(storage_root);
  return named && *named && (*named)->names_archive(archive.id);
}

bool location_on_its_drive(const std::filesystem::path& folder, std::string_view location_id) {
  const auto named = read_storage_identity(folder / kStorageFolderName);
  return named && *named && (*named)->names_location(location_id);
}

Status name_location_on_its_drive(const std::filesystem::path& folder, const std::string& location_id) {
  return name_in_storage_root(folder / kStorageFolderName, StorageIdentity{.archives = {}, .locations = {location_id}});
}

Status check_writable(const std::filesystem::path& folder) {
  if (!is_folder(folder)) return fail(std::string(kDriveNotConnectedText));
  if (::access(folder.c_str(), W_OK) == 0) return {};
  // errno is read right after access fails; EROFS gives the read-only text, and any other failure
  // the folder text.
  return fail(std::string(errno == EROFS ? kDriveReadOnlyText : kFolderNotWritableText));
}

void refresh_archive_drives(std::span<Archive> archives) {
  for (Archive& archive : archives) {
    const std::string_view folder = storage_folder(archive);
    if (folder.empty()) {
      archive.drive_online = true;
      archive.storage_writable = true;
    } else {
      archive.drive_online = drive_online(archive);
      // Writability is asked only of a drive that is online, so an absent drive shows neither
      // flag.
      archive.storage_writable = archive.drive_online && check_writable(folder).has_value();
    }
  }
}

std::vector<std::string> archives_with_packages_in(const std::filesystem::path& storage_root,
                                                   const ArchiveIndex& index) {
  std::vector<std::string> ids;
  for (const Archive& archive : index.archives) {
    if (kept_in(archive, storage_root) && holds_packages_of(storage_root, archive, index)) ids.push_back(archive.id);
  }
  return ids;
}

void name_storage_roots(const ArchiveIndex& index) {
  std::vector<std::filesystem::path> looked_at;
  for (const Archive& archive : index.archives) {
    const std::string_view folder = storage_folder(archive);
    if (folder.empty()) continue;
    std::filesystem::path storage_root = storage_root_of(folder);
    // Several Archives sharing a root are handled on its first visit only.
    if (std::ranges::find(looked_at, storage_root) != looked_at.end()) continue;
    looked_at.push_back(storage_root);
    if (!is_folder(storage_root)) continue;
    // A failed read marks a damaged file; its ids are then taken from the salvage.
    const auto named = read_storage_identity(storage_root);
    // A damaged file still showing one of them names that drive as a whole one would.
    const StorageIdentity shown =
        named ? named->value_or(StorageIdentity()) : salvage_storage_identity_of(storage_root).identity;
    StorageIdentity added;
    for (const Archive& kept : index.archives) {
      if (!kept_in(kept, storage_root)) continue;
      const bool named_there = named && *named && (*named)->names_archive(kept.id);
      // An Archive is added if the root does not name it yet and either the damaged file's salvage
      // still shows it or its packages prove it; a readable file's listing alone adds nothing.
      if (!named_there && ((!named && shown.names_archive(kept.id)) || holds_packages_of(storage_root, kept, index))) {
        added.archives.push_back(kept.id);
      }
    }
    // Locations are judged against the names as they will stand, so an Archive added just now
    // brings its location too.
    StorageIdentity will_name = shown;
    will_name.archives.insert(will_name.archives.end(), added.archives.begin(), added.archives.end());
    added.locations = locations_of_named(storage_root, will_name, index.archives);
    // Neither shown nor holding any of their packages, it is not these Archives' drive, and nothing is written there,
    // a damaged file left as it is too.
    if (!named && added.archives.empty()) continue;
    // The write's failure is dropped, so a root that cannot be written stays as it was.
    if (!added.archives.empty() || !added.locations.empty()) (void)name_in_storage_root(storage_root, added);
  }
}

Result<std::filesystem::path> archive_storage_root(const std::filesystem::path& root, const Archive* archive) {
  const std::string_view folder = archive ? storage_folder(*archive) : std::string_view();
  if (folder.empty()) return root;
  // Connection is checked before writability, so an absent drive whose mount folder is still there
  // answers not connected.
  if (!drive_online(*archive)) return fail(std::string(kDriveNotConnectedText));
  if (auto writable = check_writable(folder); !writable) return fail(std::move(writable.error()));
  return storage_root_of(folder);
}

std::filesystem::path storage_root_path(const std::filesystem::path& root, const Archive* archive) {
  const std::string_view folder = archive ? storage_folder(*archive) : std::string_view();
  if (folder.empty()) return root;
  return storage_root_of(folder);
}

std::vector<std::filesystem::path> storage_root_paths(const std::filesystem::path& root,
                                                      std::span<const Archive> archives) {
  // The Archive root comes first; Archives without a storage folder map to it and are not listed
  // twice.
  std::vector<std::filesystem::path> roots{root};
  for (const Archive& archive : archives) {
    std::filesystem::path storage = storage_root_path(root, &archive);
    if (std::ranges::find(roots, storage) == roots.end()) roots.push_back(std::move(storage));
  }
  return roots;
}

}  // namespace zd::archive
