#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// Removes a package folder as the locators name it with all it holds (remove_tree_at): never through a link, never
// into a mount. Nothing to do while it or its drive is missing; kArchiveFolderAlteredText when a link, a file or a
// mount at its place, on the way or inside stays.
Status remove_package_folder(const std::filesystem::path& root, const std::filesystem::path& package_folder);

// The assets folder of a storage folder, opened for a repair: the Archive root or the storage folder as named (the
// user may keep it behind a link), then "ZizaroduDava Archive" and "assets" without following a link. A repair acts
// in it only on folders its own record names by device and inode, each reached by name through the opened folder,
// never through a link, so that nothing another Archive or another person keeps there is ever touched.
class AssetsFolder {
 public:
  // None while nothing can be judged there now: the storage folder or its "ZizaroduDava Archive" missing or no real
  // folder, or its archives.json not naming `archive_id` (a drive away, another drive mounted in its place, or one
  // that only other Archives use). One that holds nothing when there is no real "assets" folder.
  static std::optional<AssetsFolder> open(const std::filesystem::path& root, std::string_view storage_folder,
                                          std::string_view archive_id);

  // A real folder by that name, no link to one.
  bool holds_folder(std::string_view name) const;
  // The identity of what is at the name, not followed.
  std::optional<FileIdentity> identity_of(std::string_view name) const;
  // Both are one folder, by device and inode.
  bool is_same_folder(const AssetsFolder& other) const;

  // Removes the folder of that name with all it holds when it is the folder of `identity`; anything else by that name
  // is left. Fails when that folder stays.
  Status remove_folder(std::string_view name, const FileIdentity& identity) const;
  // Renames the folder of that name, when it is the folder of `identity`, to the same name in `to`, never over
  // anything there.
  Status move_folder_to(std::string_view name, const FileIdentity& identity, const AssetsFolder& to) const;

 private:
  explicit AssetsFolder(FileDescriptor folder) : folder_(std::move(folder)) {}

  FileDescriptor folder_;  // none: holds nothing
};

}  // namespace zd::archive
