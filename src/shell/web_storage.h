#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace zd {

// The page version the web view's caches were last cleared for, kept in the marker file.
inline constexpr std::string_view kPageVersion = "0.1.5";
inline constexpr std::string_view kPageVersionMarker = ".zizarodudava-ui-version";

// A cache folder and the folder its real location must stay inside.
struct CacheFolder {
  std::filesystem::path path{};
  std::filesystem::path fence{};
};

// Where the web view keeps its data and caches.
struct WebStorage {
  std::filesystem::path data_folder{};   // the web view's data folder; holds the marker
  std::filesystem::path cache_folder{};  // the web view's cache folder
  std::filesystem::path data_fence{};    // the XDG data home the data folder sits under
  std::filesystem::path cache_fence{};   // the XDG cache home the cache folder sits under

  std::filesystem::path marker() const { return data_folder / kPageVersionMarker; }
  // The three folders cleared when the pages change, in the order they are cleared.
  std::array<CacheFolder, 3> caches() const;
};

// Beside the app data folder: <app data>/webkit, and ${XDG_CACHE_HOME:-$HOME/.cache}/<identifier> (with no home
// folder at all, <app data>/cache).
WebStorage web_storage(const std::filesystem::path& app_data_dir);

// When `home` (the HOME variable, possibly null) is absolute and the marker does not hold the page version,
// removes each cache folder that is a real folder lying inside its fence, then writes the marker. Nothing
// is cleared and no marker written when the data fence cannot be resolved. Every failure is ignored: the
// window opens all the same.
void clear_stale_web_caches(const char* home, const WebStorage& storage);

// Creates the data and cache folders private (0700) before the web view makes them with its own mode; a folder
// that exists is left as it is. Failures are ignored: the web view then makes what is missing.
void create_web_storage_folders(const WebStorage& storage);

}  // namespace zd
