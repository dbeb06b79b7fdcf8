/*
 * Tests the read checks. `check_read_access` is tested against roots and grants reached through
 * `..`, links and trailing slashes, and against a poisoned list. `allowed_roots` is tested against
 * a data folder built in a temporary directory, with the data location redirected through
 * XDG_DATA_HOME.
 */
#include "access/read_access.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>

#include "base/testing/temp_dir.h"

namespace zd {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(CheckReadAccess, AcceptsPathsUnderARootOrGrantedExactly) {
  TempDir dir;
  write_file(dir / "root" / "inside" / "a.jpg", "x");
  write_file(dir / "rootless" / "b.jpg", "x");
  write_file(dir / "dropped" / "c.jpg", "x");
  write_file(dir / "dropped" / "d.jpg", "x");
  write_file(dir / "originals" / "e.jpg", "x");
  // The link gives c.jpg a second spelling, which must match the grant made through the real
  // folder.
  std::filesystem::create_directory_symlink(dir / "dropped", dir / "link");
  // An originals folder is stored as the dialog gave it, possibly through a link.
  std::filesystem::create_directory_symlink(dir / "originals", dir / "linked-originals");
  ReadAllowList list;
  allow_read(list, dir / "dropped" / "c.jpg");
  // The roots cover three cases: a missing root that must be skipped, one spelled with a trailing
  // slash, and one reached through a link.
  const std::vector<std::filesystem::path> roots{dir / "missing-root", dir / "root/", dir / "linked-originals"};
  const auto canonical = [&](std::string_view name) { return std::filesystem::canonical(dir / name); };

  // The `..` is resolved before the root check, so the answer is the plain canonical path.
  EXPECT_EQ(check_read_access(list, dir / "root" / "inside" / ".." / "inside" / "a.jpg", roots),
            canonical("root/inside/a.jpg"));
  // A root counts as lying within itself.
  EXPECT_EQ(check_read_access(list, dir / "root", roots), canonical("root"));
  EXPECT_EQ(check_read_access(list, dir / "link" / "c.jpg", roots), canonical("dropped/c.jpg"));
  // The real path matches because the linked root is resolved before the comparison.
  EXPECT_EQ(check_read_access(list, dir / "originals" / "e.jpg", roots), canonical("originals/e.jpg"));
  // In turn, these are: an ungranted file beside a granted one, a file outside every root, a
  // folder that holds a grant but is not granted itself, and a file that does not exist under a
  // root.
  for (const char* refused : {"dropped/d.jpg", "rootless/b.jpg", "dropped", "root/none.jpg"}) {
    EXPECT_EQ(check_read_access(list, dir / refused, roots).error(), kChooseAgainText) << refused;
  }
  // Whole components: "rootless" is not inside "root".
  EXPECT_FALSE(check_read_access(list, dir / "rootless" / "b.jpg", {dir / "root"}));
}

TEST(CheckReadAccess, APoisonedListGrantsNothing) {
  TempDir dir;
  write_file(dir / "c.jpg", "x");
  ReadAllowList list;
  allow_read(list, dir / "c.jpg");
  // The action throws while holding the lock, which poisons the list.
  EXPECT_THROW(list.with_paths([](ReadAllowList::Paths&) { throw std::runtime_error("crash"); }), std::runtime_error);
  // With no roots, only the list could grant, and it refuses.
  EXPECT_EQ(check_read_access(list, dir / "c.jpg", {}).error(), kChooseAgainText);
}

TEST(AllowedRoots, TheRootThenLocationsThenEachArchivesFolders) {
  TempDir dir;
  // Points the data folder into the temporary directory, and is undone at the end of the test.
  ASSERT_EQ(setenv("XDG_DATA_HOME", dir.path().c_str(), 1), 0);
  const auto data = dir / "com.quorvane.file";
  write_file(data / "locations.json", R"({"locations":[{"id":"1","label":"l","path":"/srv/one","addedAt":"t"},)"
                                      R"({"id":"2","label":"l","path":"/srv/two","addedAt":"t"}]})");
  write_file(
      data / "archive" / "index.json",
      R"({"version":2,"libraries":[{"id":"h","name":"Home","createdAt":"t"}],)"
      R"("collections":[{"id":"c","name":"G","createdAt":"t","libraryId":"h"}],"archives":[)"
      R"({"id":"a","name":"A","collectionId":"c","createdAt":"t","storagePath":"/srv/s1","originalsFolder":"/o1"},)"
      R"({"id":"b","name":"B","collectionId":"c","createdAt":"t"},)"
      R"({"id":"d","name":"D","collectionId":"c","createdAt":"t","originalsFolder":"/o2"}],"assets":[]})");
  // The expected order is: the archive root, then the locations in file order, then each archive's
  // originals before its storage. Archive b adds nothing.
  EXPECT_EQ(allowed_roots(),
            (std::vector<std::filesystem::path>{data / "archive", "/srv/one", "/srv/two", "/o1", "/srv/s1", "/o2"}));

  // Files that cannot be read add nothing.
  write_file(data / "locations.json", "{");
  write_file(data / "archive" / "index.json", "[");
  EXPECT_EQ(allowed_roots(), std::vector<std::filesystem::path>{data / "archive"});
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace zd
