#include "archive/pending_removals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "archive/assets_folder.h"
#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/storage_identity.h"
#include "base/testing/second_user.h"
#include "base/testing/temp_dir.h"
#include "util/app_data_dir.h"

namespace zd::archive {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A delete recorded while the drive was away, and the item restored before the drive came back: the catalogue holds
// the asset again, so its package stays, and the record goes. Deleted again, the package goes at the next finish.
TEST(PendingRemovals, ARestoredItemsPackageStays) {
  TempDir home;
  const testing::SecondUser data_folder(home.path());
  TempDir root;
  const fs::path folder = root / "Field";
  ASSERT_TRUE(name_in_storage_root(folder / kStorageFolderName, {.archives = {"arc-1"}, .locations = {}}));
  Archive archive;
  archive.id = "arc-1";
  archive.storage_path = folder.native();
  auto assets = AssetsFolder::open_for_work(root.path(), folder.native(), archive.id);
  ASSERT_TRUE(assets) << assets.error();
  {
    const std::lock_guard lock(INDEX_LOCK);
    ASSERT_TRUE(assets->recorded_place());
  }
  const fs::path package = folder / kStorageFolderName / "assets" / "a1";
  testing::write_file(package / "package.qvn", "restored");
  ArchiveIndex catalogue;
  catalogue.archives = {archive};
  Asset restored;
  restored.id = "a1";
  restored.archive_id = archive.id;
  catalogue.assets = {restored};

  ASSERT_TRUE(record_pending_removal(root.path(), archive, "a1"));
  finish_pending_removals(root.path(), catalogue);
  EXPECT_EQ(testing::read_file(package / "package.qvn"), "restored");
  EXPECT_EQ(testing::list_folder(app_data_dir().value() / "journals"), std::vector<std::string>{});

  ASSERT_TRUE(record_pending_removal(root.path(), archive, "a1"));
  catalogue.assets.clear();
  finish_pending_removals(root.path(), catalogue);
  EXPECT_FALSE(fs::exists(package));
}

}  // namespace
}  // namespace zd::archive
