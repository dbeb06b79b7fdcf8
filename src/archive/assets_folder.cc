#include "archive/assets_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "archive/drives.h"
#include "archive/package_dirs.h"
#include "archive/storage_identity.h"
#include "base/system_error.h"
#include "util/canonical_path.h"
#include "util/folder_below.h"
#include "util/no_replace_rename.h"
#include "util/safe_id.h"
#include "util/tree_removal.h"

namespace zd::archive {
namespace {

namespace fs = std::filesystem;

// The assets folder of a storage folder, reached as AssetsFolder::open reaches it; errno as open_folder_below leaves
// it.
FileDescriptor open_assets_folder(const fs::path& root, std::string_view storage_folder) {
  if (storage_folder.empty()) return open_folders_below(root, {kAssetsFolderName});
  return open_folders_below(fs::path(storage_folder), {kStorageFolderName, kAssetsFolderName});
}

}  // namespace

std::string folder_opening_error_text(int error) {
  return is_not_own_folder(error) ? std::string(kArchiveFolderAlteredText) : system_error_text(error);
}

std::optional<std::string> storage_folder_of_package(const fs::path& root, const fs::path& package_folder) {
  const fs::path assets = package_folder.parent_path();
  if (assets.filename() != kAssetsFolderName || !is_safe_id(package_folder.filename().native())) return std::nullopt;
  const fs::path storage_root = assets.parent_path();
  if (same_folder(storage_root, root)) return std::string();
  if (storage_root.filename() != kStorageFolderName) return std::nullopt;
  return storage_root.parent_path().native();
}

std::optional<AssetsFolder> AssetsFolder::open(const fs::path& root, std::string_view storage_folder,
                                               std::string_view archive_id) {
  const FileDescriptor storage_root = storage_folder.empty() ? open_folders_below(root, {})
                                                             : open_folders_below(fs::path(storage_folder), {kStorageFolderName});
  if (!storage_root.valid()) return std::nullopt;
  if (!storage_folder.empty()) {
    const auto named = read_storage_identity_in(storage_root.get());
    if (!named || !*named || !(*named)->names_archive(archive_id)) return std::nullopt;
  }
  FileDescriptor assets = open_folder_below(storage_root.get(), kAssetsFolderName);
  if (!assets.valid() && errno != ENOENT && !is_not_own_folder(errno)) return std::nullopt;
  return AssetsFolder(std::move(assets));
}

bool AssetsFolder::holds_folder(std::string_view name) const {
  struct stat info {};
  return folder_.valid() && ::fstatat(folder_.get(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(info.st_mode);
}

Result<FileDescriptor> open_package_folder(const fs::path& root, const fs::path& package_folder) {
  const std::optional<std::string> storage_folder = storage_folder_of_package(root, package_folder);
  if (!storage_folder) return fail(std::string(kPackageNotInArchiveText));
  const FileDescriptor assets = open_assets_folder(root, *storage_folder);
  FileDescriptor package = assets.valid() ? open_folder_below(assets.get(), package_folder.filename().native()) : FileDescriptor();
  if (!package.valid() && errno != ENOENT) return fail(folder_opening_error_text(errno));
  return package;
}

FileDescriptor open_assets_folder_of(const fs::path& root, const fs::path& package_folder) {
  const std::optional<std::string> storage_folder = storage_folder_of_package(root, package_folder);
  if (!storage_folder) {
    errno = EINVAL;
    return {};
  }
  return open_assets_folder(root, *storage_folder);
}

Status remove_package_folder(const fs::path& root, const fs::path& package_folder) {
  const std::optional<std::string> storage_folder = storage_folder_of_package(root, package_folder);
  if (!storage_folder) return {};
  const FileDescriptor assets = open_assets_folder(root, *storage_folder);
  if (!assets.valid()) return errno == ENOENT ? Status() : fail(folder_opening_error_text(errno));
  if (!remove_tree_at(assets.get(), package_folder.filename().native())) {
    return fail(std::string(kArchiveFolderAlteredText));
  }
  return {};
}

std::optional<FileIdentity> AssetsFolder::identity_of(std::string_view name) const {
  if (!folder_.valid()) return std::nullopt;
  return identity_at(folder_.get(), std::string(name));
}

bool AssetsFolder::is_same_folder(const AssetsFolder& other) const {
  if (!folder_.valid() || !other.folder_.valid()) return false;
  const auto mine = identity_of_open(folder_.get());
  return mine && mine == identity_of_open(other.folder_.get());
}

Status AssetsFolder::remove_folder(std::string_view name, const FileIdentity& identity) const {
  if (identity_of(name) != identity) return {};
  if (remove_tree_at(folder_.get(), std::string(name), identity) || identity_of(name) != identity) return {};
  return fail(std::string(kArchiveFolderAlteredText));
}

Status AssetsFolder::move_folder_to(std::string_view name, const FileIdentity& identity, const AssetsFolder& to) const {
  if (!folder_.valid() || !to.folder_.valid()) return fail(system_error_text(ENOENT));
  if (!holds_folder(name) || identity_of(name) != identity) return fail(system_error_text(ENOENT));
  const std::string entry(name);
  const int failed = rename_no_replace(folder_.get(), entry.c_str(), to.folder_.get(), entry.c_str());
  return failed == 0 ? Status() : fail(system_error_text(failed));
}

}  // namespace zd::archive
