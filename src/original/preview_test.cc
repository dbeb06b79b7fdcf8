#include "original/preview.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <vector>

#include "base/testing/temp_dir.h"
#include "original/original_texts.h"
#include "original/testing/sealed_package.h"

namespace zd::original {
namespace {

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

  // With the encrypted original away, only the copy already made can answer.
  const auto proof = f.package(asset) / kProofFileName;
  std::filesystem::rename(proof, f.root / "aside");
  EXPECT_EQ(ensure_original_preview(f.store(), f.root, asset), *preview);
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

}  // namespace
}  // namespace zd::original
