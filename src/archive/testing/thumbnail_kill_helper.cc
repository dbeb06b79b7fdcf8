// Moves an older catalogue's thumbnails into the store (load: the upkeep of the start), or gives every asset a new
// thumbnail and saves (replace), for the test that kills it part way: with a CHANGE, it kills itself just before its
// CHANGE-th change to its folders (counted from 1). Usage: thumbnail_kill_helper ROOT load|replace [CHANGE]
#include <signal.h>

#include <atomic>
#include <memory>
#include <cstdio>
#include <string>
#include <string_view>

#include "archive/catalogue_upkeep.h"
#include "archive/index_file.h"
#include "archive/testing/kill_thumbnails.h"
#include "base/testing/folder_changes.h"
#include "thumbnail_store/thumbnail_data_url.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const std::filesystem::path root = argv[1];
  if (argc == 4) {
    const int kill_at = std::stoi(argv[3]);
    zd::testing::watch_folder_changes([kill_at, seen = std::make_shared<std::atomic<int>>(0)](const auto&) {
      if (++*seen == kill_at) ::raise(SIGKILL);
    });
  }
  if (std::string_view(argv[2]) == "load") {
    const auto kept_up = zd::archive::keep_up_catalogue(root);
    if (!kept_up) std::fprintf(stderr, "%s\n", kept_up.error().c_str());
    return kept_up ? 0 : 1;
  }
  std::lock_guard lock(zd::archive::INDEX_LOCK);
  auto index = zd::archive::load_index(root);
  if (!index) {
    std::fprintf(stderr, "%s\n", index.error().c_str());
    return 1;
  }
  for (auto& asset : index->assets) {
    asset.thumbnail_data_url = zd::archive::SharedText(zd::jpeg_data_url(zd::archive::test_thumbnail(asset.id, 2)));
  }
  return zd::archive::save_index(root, *index) ? 0 : 1;
}
