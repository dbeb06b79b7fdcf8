/*
 * Decides where the web view's data and caches live. It clears the caches when the marker file
 * does not hold kPageVersion, then writes the marker. It can also create the folders as private.
 * Clearing must run before creating the folders, because the marker is written into the data
 * folder.
 */
#include "shell/web_storage.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "base/utf8.h"
#include "util/app_identity.h"
#include "util/canonical_path.h"
#include "util/private_folder.h"
#include "util/xdg_folders.h"

namespace zd {
namespace {

namespace fs = std::filesystem;

bool marker_is_current(const fs::path& marker) {
  // A missing or unreadable marker counts as stale.
  std::ifstream in(marker, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  // Unicode space around the version is ignored. " 0.1.5\r\n" is current; "0.1.50" and invalid
  // UTF-8 are stale.
  return is_valid_utf8(text) && trim_unicode_space(text) == kPageVersion;
}

// Removes `folder` by its own path when it is a real folder (not a link) whose resolved path and parent
// both lie inside `fence` and which is not the fence itself.
void remove_cache_folder(const CacheFolder& folder, const fs::path& canonical_fence) {
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder is skipped, as is a path that is
  // already gone.
  if (fs::symlink_status(folder.path, ec).type() != fs::file_type::directory) return;
  const auto path = canonical_path(folder.path);
  const auto parent = canonical_path(folder.path.parent_path());
  if (!path || !parent) return;
  if (!path_is_within(*path, canonical_fence) || !path_is_within(*parent, canonical_fence)) return;
  if (*path == canonical_fence) return;
  // remove_all removes links inside the folder without following them.
  fs::remove_all(folder.path, ec);
}

}  // namespace

std::array<CacheFolder, 3> WebStorage::caches() const {
  // The whole cache folder comes first, and its subfolders are then already gone. The subfolders
  // matter when the cache folder is a link: they are checked separately, and they resolve outside
  // the fence.
  return {CacheFolder{cache_folder, cache_fence}, CacheFolder{cache_folder / "CacheStorage", cache_fence},
          CacheFolder{cache_folder / "WebKitCache", cache_fence}};
}

WebStorage web_storage(const fs::path& app_data_dir) {
  // The data fence is the folder that holds the app data folder.
  WebStorage storage{.data_folder = app_data_dir / "webkit", .data_fence = app_data_dir.parent_path()};
  if (auto caches = xdg_cache_home()) {
    storage.cache_folder = *caches / kBundleId;
    storage.cache_fence = *caches;
  } else {
    // No home folder at all: the caches stay inside the data folder.
    storage.cache_folder = app_data_dir / "cache";
    storage.cache_fence = app_data_dir;
  }
  return storage;
}

void clear_stale_web_caches(const char* home, const WebStorage& storage) {
  // Without an absolute HOME, nothing is cleared and no marker is written.
  if (home == nullptr || home[0] != '/') return;
  if (marker_is_current(storage.marker())) return;
  if (!canonical_path(storage.data_fence)) return;
  for (const CacheFolder& folder : storage.caches()) {
    // Each fence is resolved separately; a cache whose fence cannot be resolved is skipped.
    if (auto fence = canonical_path(folder.fence)) remove_cache_folder(folder, *fence);
  }
  (void)create_private_folders(storage.data_folder);
  std::ofstream(storage.marker(), std::ios::binary | std::ios::trunc) << kPageVersion;
}

void create_web_storage_folders(const WebStorage& storage) {
  (void)create_private_folders(storage.data_folder);
  (void)create_private_folders(storage.cache_folder);
}

}  // namespace zd
