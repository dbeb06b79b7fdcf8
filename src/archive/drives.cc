#include "archive/drives.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/utf8.h"

namespace zd::archive {
namespace {

bool is_folder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

std::string_view storage_folder(const Archive& archive) {
  return archive.storage_path ? trim_unicode_space(*archive.storage_path) : std::string_view();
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
      archive.drive_online = is_folder(folder);
      archive.storage_writable = check_writable(folder).has_value();
    }
  }
}

Result<std::filesystem::path> archive_storage_root(const std::filesystem::path& root, const Archive* archive) {
  const std::string_view folder = archive ? storage_folder(*archive) : std::string_view();
  if (folder.empty()) return root;
  if (auto writable = check_writable(folder); !writable) return fail(std::move(writable.error()));
  return storage_root_path(root, archive);
}

std::filesystem::path storage_root_path(const std::filesystem::path& root, const Archive* archive) {
  const std::string_view folder = archive ? storage_folder(*archive) : std::string_view();
  if (folder.empty()) return root;
  return std::filesystem::path(folder) / kStorageFolderName;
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
