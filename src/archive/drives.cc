#include "archive/drives.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "archive/storage_identity.h"
#include "base/utf8.h"

namespace zd::archive {
namespace {

bool is_folder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// The storage folder of an Archive, trimmed; empty when it has none.
std::string_view storage_folder(const Archive& archive) {
  return archive.storage_path ? trim_unicode_space(*archive.storage_path) : std::string_view();
}

std::filesystem::path storage_root_of(std::string_view folder) {
  return std::filesystem::path(folder) / kStorageFolderName;
}

}  // namespace

bool drive_online(const Archive& archive) {
  const std::string_view folder = storage_folder(archive);
  if (folder.empty()) return true;
  const std::filesystem::path storage_root = storage_root_of(folder);
  const auto named = read_storage_identity(storage_root);
  if (!named) return false;
  if (!*named) return is_folder(storage_root);
  return std::ranges::find(**named, archive.id) != (*named)->end();
}

Status check_writable(const std::filesystem::path& folder) {
  if (!is_folder(folder)) return fail(std::string(kDriveNotConnectedText));
  if (::access(folder.c_str(), W_OK) == 0) return {};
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
      archive.storage_writable = archive.drive_online && check_writable(folder).has_value();
    }
  }
}

void name_unnamed_storage_roots(std::span<const Archive> archives) {
  std::vector<std::filesystem::path> looked_at;
  for (const Archive& archive : archives) {
    const std::string_view folder = storage_folder(archive);
    if (folder.empty()) continue;
    std::filesystem::path storage_root = storage_root_of(folder);
    if (std::ranges::find(looked_at, storage_root) != looked_at.end()) continue;
    looked_at.push_back(storage_root);
    const auto named = read_storage_identity(storage_root);
    if (!named || *named || !is_folder(storage_root)) continue;
    std::vector<std::string> ids;
    for (const Archive& sharing : archives) {
      if (storage_folder(sharing).empty() || storage_root_of(storage_folder(sharing)) != storage_root) continue;
      ids.push_back(sharing.id);
    }
    (void)name_archives_in_storage_root(storage_root, ids);
  }
}

Result<std::filesystem::path> archive_storage_root(const std::filesystem::path& root, const Archive* archive) {
  const std::string_view folder = archive ? storage_folder(*archive) : std::string_view();
  if (folder.empty()) return root;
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
  std::vector<std::filesystem::path> roots{root};
  for (const Archive& archive : archives) {
    std::filesystem::path storage = storage_root_path(root, &archive);
    if (std::ranges::find(roots, storage) == roots.end()) roots.push_back(std::move(storage));
  }
  return roots;
}

}  // namespace zd::archive
