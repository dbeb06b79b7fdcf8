#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "archive/records.h"
#include "base/result.h"

namespace zd::archive {

// The three answers of the drive check.
inline constexpr std::string_view kDriveNotConnectedText = "This Archive's drive is not connected.";
inline constexpr std::string_view kDriveReadOnlyText =
    "This drive is read-only, so a sealed package cannot be saved there. Linux opens some NTFS drives as read-only. "
    "Choose a folder on this computer, or on an ExFAT or ext4 drive.";
inline constexpr std::string_view kFolderNotWritableText =
    "This computer cannot write in that folder, so a sealed package cannot be saved there. Choose a folder you can "
    "save to.";

// Inside an Archive's storage folder, the folder that holds its packages.
inline constexpr std::string_view kStorageFolderName = "ZizaroduDava Archive";

// The storage folder of `archive` as its record names it, trimmed; empty for an Archive kept in the Archive root.
std::string_view storage_folder(const Archive& archive);

// Whether the user may write in `folder`, asked of the system without writing anything: nothing, or one of the
// three drive texts.
Status check_writable(const std::filesystem::path& folder);

// Whether the drive of `archive` is connected: no storage folder, or one whose "ZizaroduDava Archive" names this
// Archive (storage_identity.h).
bool drive_online(const Archive& archive);

// Whether the drive a storage location was registered on is the one at its folder now: its "ZizaroduDava Archive"
// names the location.
bool location_on_its_drive(const std::filesystem::path& folder, std::string_view location_id);
// Names the location in the "ZizaroduDava Archive" of its folder, made when missing.
Status name_location_on_its_drive(const std::filesystem::path& folder, const std::string& location_id);

// Sets `driveOnline` and `storageWritable` of each Archive from its storage folder as it is now; both are true for
// an Archive without one, and neither while its drive is away.
void refresh_archive_drives(std::span<Archive> archives);

// The ids of the catalogue's Archives kept in `storage_root` whose packages it holds, checked by what the first few
// package folders of each record themselves (package_proof.h), not by the folder names alone: what a storage root
// written by another program shows of this catalogue.
std::vector<std::string> archives_with_packages_in(const std::filesystem::path& storage_root,
                                                   const ArchiveIndex& index);

// Puts right each storage root of the catalogue's Archives that is there and does not name an Archive kept there
// whose packages it holds: its archives.json lost, rewritten by another program, made before roots named their
// Archives, or damaged (then every Archive kept there that it still shows is named too, every other id it shows
// carried over, and it is kept aside). The ids are added to the file as it is then, under the root's lock, so that
// every id another program wrote stays. A root that names an Archive kept there at a storage location is made to name
// that location too. A root that shows none of them and holds none of their packages is left as it is, a damaged
// file too; one that cannot be written stays as it is. The caller holds INDEX_LOCK, so that the catalogue is the one
// on disk while its drives are named.
void name_storage_roots(const ArchiveIndex& index);

// Where the packages of `archive` live: the Archive root for none or an Archive without a storage folder, else
// "ZizaroduDava Archive" inside that folder, whose drive must be connected and writable.
Result<std::filesystem::path> archive_storage_root(const std::filesystem::path& root, const Archive* archive);

// The same folder, whether or not its drive is connected now.
std::filesystem::path storage_root_path(const std::filesystem::path& root, const Archive* archive);

// The Archive root and the storage root of every Archive, each once, connected or not.
std::vector<std::filesystem::path> storage_root_paths(const std::filesystem::path& root,
                                                      std::span<const Archive> archives);

}  // namespace zd::archive
