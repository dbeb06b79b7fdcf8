/*
 * Checks asset_file against a temporary tree with links into and out of a root, a FIFO, a folder
 * and a missing file. Also checks that asset_roots resolves links, drops missing and relative
 * folders, and lists each folder once.
 */
#include "shell/asset_scope.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/testing/temp_dir.h"

namespace zd {
namespace {

namespace fs = std::filesystem;

TEST(AssetScope, ServesRegularFilesUnderARootOnly) {
  testing::TempDir dir;
  fs::create_directories(dir / "root/sub");
  fs::create_directories(dir / "outside");
  testing::write_file(dir / "root/sub/photo.jpg", "x");
  testing::write_file(dir / "root/two words ü.mov", "x");
  testing::write_file(dir / "outside/secret.txt", "x");
  testing::write_file(dir / "rootless.txt", "x");
  fs::create_symlink(dir / "outside/secret.txt", dir / "root/link-out.txt");
  fs::create_symlink(dir / "outside", dir / "root/folder-out");
  fs::create_symlink(dir / "root/sub/photo.jpg", dir / "root/link-in.jpg");
  ASSERT_EQ(mkfifo((dir / "root/fifo").c_str(), 0600), 0);
  // The root is canonical so that expected paths compare equal to asset_file's canonical results,
  // even when the temporary folder lies under a link.
  const std::vector<fs::path> roots = {fs::canonical(dir / "root")};
  const fs::path root = roots[0];

  EXPECT_EQ(asset_file((root / "sub/photo.jpg").string(), roots).value(), root / "sub/photo.jpg");
  EXPECT_EQ(asset_file((root / "two words ü.mov").string(), roots).value(), root / "two words ü.mov");
  // A link that stays inside the root is answered with its target's path.
  EXPECT_EQ(asset_file((root / "link-in.jpg").string(), roots).value(), root / "sub/photo.jpg");
  EXPECT_EQ(asset_file((root / "sub/../sub/photo.jpg").string(), roots).value(), root / "sub/photo.jpg");

  // Refused: links that lead out, ".." that leads out, a directory, a FIFO, a missing file, a
  // sibling that shares the name prefix, a relative path, a path outside every root, and the empty
  // string.
  for (const fs::path& refused :
       {root / "link-out.txt", root / "folder-out/secret.txt", root / "../outside/secret.txt", root / "sub",
        root / "fifo", root / "missing.jpg", fs::path(root.string() + "less.txt"), fs::path("sub/photo.jpg"),
        fs::path("/etc/passwd"), fs::path("")})
    EXPECT_EQ(asset_file(refused.string(), roots).error(), "This file cannot be shown here.") << refused;
}

TEST(AssetScope, RootsAreCanonicalAndExisting) {
  testing::TempDir dir;
  fs::create_directories(dir / "data");
  fs::create_symlink(dir / "data", dir / "data-link");
  const std::vector<fs::path> folders = {dir / "data-link", dir / "missing", "relative"};
  const auto roots = asset_roots(dir / "data", folders);
  // The data folder is given twice, directly and through data-link, yet appears once.
  EXPECT_EQ(std::ranges::count(roots, fs::canonical(dir / "data")), 1);
  EXPECT_EQ(std::ranges::count(roots, dir / "missing"), 0);
  for (const auto& root : roots) EXPECT_TRUE(root.is_absolute()) << root;
}

}  // namespace
}  // namespace zd
