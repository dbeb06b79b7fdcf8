#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/index_file.h"
#include "archive/index_repairs.h"
#include "archive/record_reader.h"
#include "archive/record_writer.h"
#include "archive/testing/kill_thumbnails.h"
#include "base/testing/temp_dir.h"
#include "thumbnail_store/thumbnail_data_url.h"
#include "thumbnail_store/thumbnail_store.h"

extern char** environ;

namespace zd::archive {
namespace {

namespace fs = std::filesystem;
constexpr int kAssets = 300;
// Each asset's thumbnail takes a change or more (a rename into the store): about this many kills spread over a run.
constexpr int kKills = 20;
constexpr int kChangesBetweenKills = kAssets / kKills;

// Runs the helper in `mode` on `root`, killed just before its `kill_at`-th change to its folders unless it ended
// before; answers its wait status.
int run_helper(const fs::path& root, std::string mode, std::optional<int> kill_at) {
  std::string helper = THUMBNAIL_KILL_HELPER;
  std::string folder = root.string();
  std::string change = kill_at ? std::to_string(*kill_at) : std::string();
  char* argv[] = {helper.data(), folder.data(), mode.data(), kill_at ? change.data() : nullptr, nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return status;
}

// Every asset's thumbnail is inline or in the store, and is the bytes of one of `generations`, whatever index.json
// the kill left; read as it stands, without the upkeep that would move anything.
void expect_every_thumbnail_kept(const fs::path& root, std::initializer_list<int> generations, int kill) {
  const auto index = parse_index(testing::read_file(root / kIndexFileName));
  ASSERT_TRUE(index) << index.error();
  ASSERT_EQ(index->assets.size(), static_cast<std::size_t>(kAssets));
  for (const Asset& asset : index->assets) {
    std::optional<std::vector<std::uint8_t>> bytes;
    if (asset.thumbnail_data_url) {
      bytes = jpeg_of_data_url(asset.thumbnail_data_url->view());
    } else if (asset.stored_thumbnail) {
      if (auto stored = read_stored_thumbnail(root, asset.id, *asset.stored_thumbnail)) bytes = std::move(*stored);
    }
    bool known = false;
    for (const int generation : generations) known = known || bytes == test_thumbnail(asset.id, generation);
    ASSERT_TRUE(known) << "kill " << kill << ", asset " << asset.id;
  }
}

// Runs the helper in `mode` from `fresh` again and again, killed a few changes later each time, until a run ends by
// itself; `check` looks at what each left, given the kill's number.
void kill_throughout(const fs::path& root, const std::string& mode, const std::function<void()>& fresh,
                     const std::function<void(int kill)>& check) {
  for (int kill = 0;; ++kill) {
    fresh();
    const int status = run_helper(root, mode, 1 + kill * kChangesBetweenKills);
    check(kill);
    if (!WIFSIGNALED(status)) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_GE(kill, kKills / 2) << "too few changes for the kills to be spread over";
      return;
    }
  }
}

// An older catalogue moving its thumbnails into the store, and thumbnails replacing stored ones, killed at changes
// spread over the whole run: no thumbnail is ever lost, and a later upkeep finishes the move.
TEST(StoredThumbnailsKill, KilledAnywhereLosesNoThumbnail) {
  testing::TempDir dir;
  const fs::path root = dir.path();
  ArchiveIndex index = default_catalogue();
  for (int i = 0; i < kAssets; ++i) {
    Asset& asset = index.assets.emplace_back();
    asset.id = "asset-" + std::to_string(i);
    asset.collection_id = index.collections[0].id;
    asset.archive_id = index.archives[0].id;
    asset.thumbnail_data_url = SharedText(jpeg_data_url(test_thumbnail(asset.id, 1)));
  }
  const std::string inline_text = serialize_index(index);
  const auto fresh_inline = [&] {
    fs::remove_all(root / kThumbnailFolderName);
    testing::write_file(root / kIndexFileName, inline_text);
  };

  fresh_inline();
  ASSERT_EQ(run_helper(root, "load", std::nullopt), 0);
  const std::string stored_text = testing::read_file(root / kIndexFileName);
  ASSERT_EQ(stored_text.find("data:image/jpeg"), std::string::npos);
  kill_throughout(root, "load", fresh_inline, [&](int kill) { expect_every_thumbnail_kept(root, {1}, kill); });

  const auto fresh_stored = [&] {
    fs::remove_all(root / kThumbnailFolderName);
    for (const Asset& asset : index.assets) {
      ASSERT_TRUE(write_stored_thumbnail(root, asset.id, test_thumbnail(asset.id, 1), ThumbnailFlush::kByCaller));
    }
    testing::write_file(root / kIndexFileName, stored_text);
  };
  fresh_stored();
  ASSERT_EQ(run_helper(root, "replace", std::nullopt), 0);
  expect_every_thumbnail_kept(root, {2}, -1);
  kill_throughout(root, "replace", fresh_stored, [&](int kill) { expect_every_thumbnail_kept(root, {1, 2}, kill); });

  ASSERT_EQ(run_helper(root, "load", std::nullopt), 0);
  EXPECT_EQ(testing::read_file(root / kIndexFileName).find("data:image/jpeg"), std::string::npos);
  expect_every_thumbnail_kept(root, {1, 2}, -1);
}

}  // namespace
}  // namespace zd::archive
