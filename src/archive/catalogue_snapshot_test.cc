#include "archive/catalogue_snapshot.h"

#include <gtest/gtest.h>

#include <fstream>

#include "archive/index_file.h"
#include "archive/record_writer.h"
#include "base/testing/temp_dir.h"

namespace zd::archive {
namespace {

// Reads index.json again exactly when it changed: a save, an edit in place, or a damaged file.
TEST(CatalogueSnapshotTest, ReadsTheFileAgainOnlyWhenItChanged) {
  testing::TempDir root;
  auto snapshot = CatalogueSnapshot::take(root.path());  // no file yet: the default is made
  ASSERT_TRUE(snapshot);
  const ArchiveIndex first = snapshot->index();
  ASSERT_EQ(first.archives.size(), 1u);
  ASSERT_TRUE(snapshot->refresh(root.path()));
  EXPECT_EQ(snapshot->index(), first);

  ArchiveIndex changed = first;
  changed.archives.front().name = "Examples";
  {
    std::lock_guard lock(INDEX_LOCK);
    ASSERT_TRUE(save_index(root.path(), changed));
  }
  ASSERT_TRUE(snapshot->refresh(root.path()));
  EXPECT_EQ(snapshot->index().archives.front().name, "Examples");

  // The same length written in place: only the change time tells.
  std::string text = serialize_index(changed);
  text.replace(text.find("Examples"), 8, "Samples_");
  std::ofstream(root / "index.json", std::ios::binary | std::ios::in | std::ios::out) << text;
  ASSERT_TRUE(snapshot->refresh(root.path()));
  EXPECT_EQ(snapshot->index().archives.front().name, "Samples_");

  testing::write_file(root / "index.json", "[");
  EXPECT_EQ(snapshot->refresh(root.path()).error(), "EOF while parsing a list at line 1 column 1");
  EXPECT_EQ(snapshot->index().archives.front().name, "Samples_");
}

// A change prepared on the copy outside the lock is made on the catalogue as it is when the lock is taken.
TEST(CatalogueSnapshotTest, AChangeTakesTheCopyOnlyWhileNothingWasSavedSince) {
  testing::TempDir root;
  ASSERT_TRUE(snapshot_index(root.path()));  // the default catalogue
  auto unchanged = CatalogueSnapshot::take(root.path()).value();
  auto outdated = CatalogueSnapshot::take(root.path()).value();
  const ArchiveIndex before = unchanged.index();
  std::lock_guard lock(INDEX_LOCK);
  EXPECT_EQ(std::move(unchanged).take_for_change(root.path()), before);

  ArchiveIndex edited = before;
  edited.archives.front().name = "Examples";
  ASSERT_TRUE(save_index(root.path(), edited));
  EXPECT_EQ(std::move(outdated).take_for_change(root.path()), edited);
}

}  // namespace
}  // namespace zd::archive
