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
#include "util/no_replace_rename.h"
#include "util/safe_id.h"
#include "util/tree_removal.h"

namespace zd::archive {
namespace {

namespace fs = std::filesystem;

constexpr int kFolderBelow = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A link or a file where a folder was looked for, as opening it without following links answers.
bool is_no_folder(int error) { return error == ELOOP || error == ENOTDIR; }

}  // namespace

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
  const fs::path top = storage_folder.empty() ? root : fs::path(storage_folder);
  const FileDescriptor opened_top(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened_top.valid()) return std::nullopt;
  FileDescriptor storage_root;
  if (!storage_folder.empty()) {
    storage_root = FileDescriptor(::openat(opened_top.get(), std::string(kStorageFolderName).c_str(), kFolderBelow));
    if (!storage_root.valid()) return std::nullopt;
    const auto named = read_storage_identity_in(storage_root.get());
    if (!named || !*named || !(*named)->names_archive(archive_id)) return std::nullopt;
  }
  const int at = storage_folder.empty() ? opened_top.get() : storage_root.get();
  FileDescriptor assets(::openat(at, std::string(kAssetsFolderName).c_str(), kFolderBelow));
  if (!assets.valid() && errno != ENOENT && !is_no_folder(errno)) return std::nullopt;
  return AssetsFolder(std::move(assets));
}

bool AssetsFolder::holds_folder(std::string_view name) const {
  struct stat info {};
  return folder_.valid() && ::fstatat(folder_.get(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(info.st_mode);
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
  return fail("The folder " + std::string(name) + " could not be removed.");
}

Status AssetsFolder::move_folder_to(std::string_view name, const FileIdentity& identity, const AssetsFolder& to) const {
  if (!folder_.valid() || !to.folder_.valid()) return fail(system_error_text(ENOENT));
  if (!holds_folder(name) || identity_of(name) != identity) return fail(system_error_text(ENOENT));
  const std::string entry(name);
  const int failed = rename_no_replace(folder_.get(), entry.c_str(), to.folder_.get(), entry.c_str());
  return failed == 0 ? Status() : fail(system_error_text(failed));
}

}  // namespace zd::archive
