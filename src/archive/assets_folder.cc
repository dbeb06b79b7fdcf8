#include "archive/assets_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "archive/drives.h"
#include "archive/package_dirs.h"
#include "base/system_error.h"
#include "util/canonical_path.h"
#include "util/folder_names.h"
#include "util/safe_id.h"

namespace zd::archive {
namespace {

namespace fs = std::filesystem;

constexpr int kFolderBelow = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A link or a file where a folder was looked for, as opening it without following links answers.
bool is_no_folder(int error) { return error == ELOOP || error == ENOTDIR; }

bool is_same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Empties an open folder, each folder in it opened without following links; a link is removed, never followed.
Status remove_contents(int folder) {
  auto names = names_in_folder(folder);
  if (!names) return fail(std::move(names.error()));
  for (const std::string& name : *names) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return fail(last_system_error_text());
    }
    if (S_ISDIR(info.st_mode)) {
      const FileDescriptor below(::openat(folder, name.c_str(), kFolderBelow));
      if (!below.valid()) return fail(last_system_error_text());
      if (auto emptied = remove_contents(below.get()); !emptied) return emptied;
    }
    if (::unlinkat(folder, name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
      return fail(last_system_error_text());
    }
  }
  return {};
}

}  // namespace

std::optional<std::string> storage_folder_of_package(const fs::path& root, const fs::path& package_folder) {
  const fs::path assets = package_folder.parent_path();
  if (assets.filename() != kAssetsFolderName || !is_safe_id(package_folder.filename().native())) return std::nullopt;
  const fs::path storage_root = assets.parent_path();
  if (same_folder(storage_root, root)) return std::string();
  if (storage_root.filename() != kStorageFolderName) return std::nullopt;
  return storage_root.parent_path().native();
}

std::optional<AssetsFolder> AssetsFolder::open(const fs::path& root, std::string_view storage_folder) {
  const fs::path top = storage_folder.empty() ? root : fs::path(storage_folder);
  const FileDescriptor opened_top(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened_top.valid()) return std::nullopt;
  FileDescriptor storage_root;
  if (!storage_folder.empty()) {
    storage_root = FileDescriptor(::openat(opened_top.get(), std::string(kStorageFolderName).c_str(), kFolderBelow));
    if (!storage_root.valid()) {
      if (is_no_folder(errno)) return AssetsFolder(FileDescriptor());
      return std::nullopt;
    }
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

bool AssetsFolder::is_same_folder(const AssetsFolder& other) const {
  struct stat mine {};
  struct stat theirs {};
  return folder_.valid() && other.folder_.valid() && ::fstat(folder_.get(), &mine) == 0 &&
         ::fstat(other.folder_.get(), &theirs) == 0 && is_same_file(mine, theirs);
}

Status AssetsFolder::remove_folder(std::string_view name) const {
  if (!folder_.valid()) return {};
  const std::string entry(name);
  struct stat listed {};
  if (::fstatat(folder_.get(), entry.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return fail(last_system_error_text());
  }
  if (!S_ISDIR(listed.st_mode)) return {};
  const FileDescriptor tree(::openat(folder_.get(), entry.c_str(), kFolderBelow));
  if (!tree.valid()) {
    if (errno == ENOENT || is_no_folder(errno)) return {};
    return fail(last_system_error_text());
  }
  // Swapped for another folder since it was looked at: not the one judged, so left.
  struct stat opened {};
  if (::fstat(tree.get(), &opened) != 0) return fail(last_system_error_text());
  if (!is_same_file(listed, opened)) return {};
  if (auto emptied = remove_contents(tree.get()); !emptied) return emptied;
  if (::unlinkat(folder_.get(), entry.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    return fail(last_system_error_text());
  }
  return {};
}

Status AssetsFolder::move_folder_to(std::string_view name, const AssetsFolder& to) const {
  if (!folder_.valid() || !to.folder_.valid()) return fail(system_error_text(ENOENT));
  const std::string entry(name);
  struct stat listed {};
  if (::fstatat(folder_.get(), entry.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0) return fail(last_system_error_text());
  if (!S_ISDIR(listed.st_mode)) return fail(system_error_text(ENOTDIR));
  if (::renameat2(folder_.get(), entry.c_str(), to.folder_.get(), entry.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL) return fail(last_system_error_text());
  // A file system without the no-replace rename: look first.
  struct stat taken {};
  if (::fstatat(to.folder_.get(), entry.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
    return fail(system_error_text(EEXIST));
  }
  if (::renameat(folder_.get(), entry.c_str(), to.folder_.get(), entry.c_str()) != 0) {
    return fail(last_system_error_text());
  }
  return {};
}

}  // namespace zd::archive
