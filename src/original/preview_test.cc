#include "original/preview.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <vector>

#include "archive/assets_folder.h"
#include "base/testing/private_mounts.h"
#include "base/testing/temp_dir.h"
#include "original/original_texts.h"
#include "original/testing/sealed_package.h"

namespace zd::original {
namespace {

using namespace std::chrono_literals;
using testing::OriginalsFixture;
using zd::testing::list_folder;
using zd::testing::read_file;

struct stat stat_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

TEST(OriginalPreview, AMatchingPreviewIsReusedAndAChangedOneMadeAgain) {
  OriginalsFixture f;
  const std::string content(100'000, 'v');
  const auto asset = f.asset("a1", content, "../odd/name.mov");
  ASSERT_TRUE(f.seal(asset, content));

  const auto preview = ensure_original_preview(f.store(), f.root, asset);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(*preview, f.root / "preview" / "a1" / ".._odd_name.mov");
  EXPECT_EQ(read_file(*preview), content);
  EXPECT_EQ(stat_of(*preview).st_mode & 07777, 0600u);
  EXPECT_EQ(stat_of(f.root / "preview").st_mode & 07777, 0700u);
  EXPECT_EQ(stat_of(f.root / "preview" / "a1").st_mode & 07777, 0700u);

  // A copy is handed out only while the original it stands for is there.
  const auto proof = f.package(asset) / kProofFileName;
  std::filesystem::rename(proof, f.root / "aside");
  EXPECT_EQ(ensure_original_preview(f.store(), f.root, asset).error(), kOriginalNotInArchiveText);
  std::filesystem::rename(f.root / "aside", proof);

  // Each hand-out stamps the asset's folder, which listings read to leave a copy the viewer is about to open.
  const auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(preview->parent_path(), earlier);
  ASSERT_TRUE(ensure_original_preview(f.store(), f.root, asset));
  EXPECT_GT(std::filesystem::last_write_time(preview->parent_path()), earlier + std::chrono::minutes(59));

  testing::flip_byte(*preview, 10);
  EXPECT_EQ(ensure_original_preview(f.store(), f.root, asset), *preview);
  EXPECT_EQ(read_file(*preview), content);
  EXPECT_EQ(list_folder(preview->parent_path()), std::vector<std::string>{".._odd_name.mov"});
}

// Callers of the same asset at once each get a complete, matching copy.
TEST(OriginalPreview, CallersOfOneAssetTakeTurns) {
  OriginalsFixture f;
  const std::string content(3'000'000, 'c');
  const auto asset = f.asset("a1", content);
  ASSERT_TRUE(f.seal(asset, content));
  std::vector<std::future<Result<std::filesystem::path>>> calls;
  for (int i = 0; i < 4; ++i) {
    calls.push_back(std::async(std::launch::async, [&] { return ensure_original_preview(f.store(), f.root, asset); }));
  }
  for (auto& call : calls) {
    const auto path = call.get();
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(read_file(*path), content);
  }
}

// A catalogue digest that the sealed original does not have leaves no plain copy behind; no original at all is
// its own answer.
TEST(OriginalPreview, APreviewThatDoesNotMatchTheSealIsRemoved) {
  OriginalsFixture f;
  auto asset = f.asset("a1", "sealed");
  ASSERT_TRUE(f.seal(asset, "sealed"));
  asset.sha256 = f.asset("a2", "catalogued").sha256;
  EXPECT_EQ(ensure_original_preview(f.store(), f.root, asset).error(), kOriginalMismatchText);
  EXPECT_EQ(list_folder(f.root / "preview" / "a1"), std::vector<std::string>{});

  EXPECT_EQ(ensure_original_preview(f.store(), f.root, f.asset("a3", "never sealed")).error(),
            kOriginalNotInArchiveText);
}

// Where a folder of the program's should be: a link to the user's folder, a folder bind-mounted there, a folder the
// program's record does not name (an Archive folder copied from another computer, its preview with it). Nothing is
// written into it or removed from it, the preview is made in a folder beside it, and no listing ever takes it; a
// link or a mount at root/preview itself is refused.
TEST(OriginalPreview, NothingIsWrittenThroughALinkAMountOrIntoAFolderNotMadeAndThePreviewIsMadeBeside) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  OriginalsFixture f;
  const std::string content = "the sealed report";
  const auto asset = f.asset("a1", content, "report.mp3");
  ASSERT_TRUE(f.seal(asset, content));
  const auto music = f.program.make_folder("MyMusic");
  zd::testing::write_file(music / "report.mp3", "the user's own report");
  const auto expect_untouched = [&](const char* layout) {
    EXPECT_EQ(list_folder(music), std::vector<std::string>{"report.mp3"}) << layout;
    EXPECT_EQ(read_file(music / "report.mp3"), "the user's own report") << layout;
  };
  const auto folder = f.root / "preview" / "a1";
  const auto beside = f.root / "preview" / "a1.2" / "report.mp3";
  const auto expect_made_beside = [&](const char* layout) {
    const auto preview = ensure_original_preview(f.store(), f.root, asset);
    ASSERT_TRUE(preview) << layout << ": " << preview.error();
    EXPECT_EQ(*preview, beside) << layout;
    EXPECT_EQ(read_file(*preview), content) << layout;
  };
  std::filesystem::create_directories(f.root / "preview");

  std::filesystem::create_directory_symlink(music, folder);
  expect_made_beside("a link");
  expect_untouched("a link");
  std::filesystem::remove(folder);

  std::filesystem::create_directory(folder);
  ASSERT_EQ(::mount(music.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  expect_made_beside("a mount");
  expect_untouched("a mount");
  ASSERT_EQ(::umount(folder.c_str()), 0);

  zd::testing::write_file(folder / "report.mp3", "a preview copied from another computer");
  expect_made_beside("a folder not made");
  // Listings long after leave it, and take only the folder the program made.
  std::filesystem::last_write_time(beside.parent_path(), std::filesystem::file_time_type::clock::now() - 1h);
  remove_previews(f.root);
  EXPECT_EQ(list_folder(f.root / "preview"), std::vector<std::string>{"a1"});
  EXPECT_EQ(read_file(folder / "report.mp3"), "a preview copied from another computer");
  expect_made_beside("a folder not made, again");
  remove_asset_preview(f.root, asset.id);
  EXPECT_EQ(list_folder(f.root / "preview"), std::vector<std::string>{"a1"});
  std::filesystem::remove_all(f.root / "preview");

  std::filesystem::create_directory_symlink(music, f.root / "preview");
  EXPECT_EQ(ensure_original_preview(f.store(), f.root, asset).error(), archive::kArchiveFolderAlteredText);
  expect_untouched("root/preview a link");
  std::filesystem::remove(f.root / "preview");

  const auto preview = ensure_original_preview(f.store(), f.root, asset);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(*preview, f.root / "preview" / "a1" / "report.mp3");
}

}  // namespace
}  // namespace zd::original
