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

// Whether the user may write in `folder`, asked of the system without writing anything: nothing, or one of the
// three drive texts.
Status check_writable(const std::filesystem::path& folder);

// Whether the drive of `archive` is connected: no storage folder, or one whose "ZizaroduDava Archive" names this
// Archive (storage_identity.h). A root made before roots named their Archives counts while it is there.
bool drive_online(const Archive& archive);

// Sets `driveOnline` and `storageWritable` of each Archive from its storage folder as it is now; both are true for
// an Archive without one, and neither while its drive is away.
void refresh_archive_drives(std::span<Archive> archives);

// Each storage root that is there and names no Archive yet, made before roots did, is named for every Archive of
// the catalogue kept there; a root that cannot be written stays as it is. The caller holds INDEX_LOCK.
void name_unnamed_storage_roots(std::span<const Archive> archives);

// Where the packages of `archive` live: the Archive root for none or an Archive without a storage folder, else
// "ZizaroduDava Archive" inside that folder, whose drive must be connected and writable.
Result<std::filesystem::path> archive_storage_root(const std::filesystem::path& root, const Archive* archive);

// The same folder, whether or not its drive is connected now.
std::filesystem::path storage_root_path(const std::filesystem::path& root, const Archive* archive);

// The Archive root and the storage root of every Archive, each once, connected or not.
std::vector<std::filesystem::path> storage_root_paths(const std::filesystem::path& root,
                                                      std::span<const Archive> archives);

}  // namespace zd::archive
