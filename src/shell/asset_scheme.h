#pragma once

#include <filesystem>
#include <vector>

#include <webkit2/webkit2.h>

namespace zd {

// Serves local files at asset://localhost/<percent-encoded absolute path> to images and media of the pages:
// regular files under the asset roots only, GET and HEAD only, whole or one byte range. Registered secure but not CORS-enabled, so a
// page shows such a file but no script reads it.
class AssetScheme {
 public:
  explicit AssetScheme(std::vector<std::filesystem::path> roots) : roots_(std::move(roots)) {}

  void register_on(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void answer(WebKitURISchemeRequest* request) const;

  std::vector<std::filesystem::path> roots_;
};

// The user folders the asset scheme also serves: documents, downloads, desktop and videos.
std::vector<std::filesystem::path> user_special_folders();

}  // namespace zd
