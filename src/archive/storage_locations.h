#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/locations.h"
#include "base/result.h"

namespace zd::archive {

inline constexpr std::string_view kDedicatedFolderText =
    "Choose a dedicated folder for the Archive, not your home folder or the top of the disk.";
inline constexpr std::string_view kFileSystemCheckFolderText =
    "That is the drive's lost+found folder, where its file system check puts what it recovers. Choose a folder of "
    "your own on the drive.";
inline constexpr std::string_view kLocationUnknownText = "That storage location is not on this computer.";
inline constexpr std::string_view kNameLocationText = "Name this storage location.";
inline constexpr std::string_view kLocationInUseText = "Move this Archive off that drive first.";
inline constexpr std::string_view kLocationLabelFallback = "Archive storage";
inline constexpr std::size_t kLocationLabelLimit = 80;

// A location as commands answer it: online while the drive it was registered on is at its folder (its "ZizaroduDava
// Archive" names the location), not merely while a folder is there.
struct StorageLocationView {
  StorageLocation location;
  bool online = false;
};

StorageLocationView view_of(const StorageLocation& location);
std::string answer_json(const StorageLocationView& view);
std::string answer_json(std::span<const StorageLocationView> views);

// Whether `folder` may hold Archive data: it exists, is neither the top of the disk nor the home folder nor one of
// its ancestors, is not in a drive's lost+found, and can be written.
Status validate_archive_folder(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& home);

// The location of `folder`: the registered one with the same canonical path (nothing written), or a new one
// appended to locations.json in `data_dir` and named on its drive.
Result<StorageLocationView> register_storage_location(const std::filesystem::path& data_dir,
                                                      const std::filesystem::path& folder,
                                                      const std::optional<std::filesystem::path>& home);

}  // namespace zd::archive
