/*
 * Tests the listing's welcome step through the command fixture. A fresh root's first listing seals
 * the original sample into "Welcome", and later listings leave it as it is. A deleted sample is
 * sealed again from whatever picture is in the samples folder at that moment. Other tests edit the
 * index by hand to check which archive qualifies, that a samples path that is a file or a link
 * gets nothing written, and that two listings running at once seal one asset. The fixture wraps
 * the listing call, a locked index edit and a listing of the samples folder.
 */
#include "seal/welcome_sample.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "commands/testing/command_fixture.h"
#include "original/originals.h"
#include "seal/welcome_altered_jpg.h"
#include "seal/welcome_original_jpg.h"

namespace zd::seal {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zd::testing::read_file;
using zd::testing::write_file;

// Copies the embedded bytes into a string so they compare directly with read_file's text.
std::string sample_text_of(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

class WelcomeSampleTest : public ::testing::Test {
 protected:
  // A failed call records a test failure and yields a null json, so the caller's own checks then
  // fail instead of the parse throwing.
  json list() {
    const auto answer = program_.call("list_local_archive");
    EXPECT_TRUE(answer) << answer.error();
    return answer ? json::parse(*answer) : json();
  }
  template <class Edit>
  void edit(Edit&& change) {
    // The lock is held from load to save, so no other holder of INDEX_LOCK writes the index
    // between this edit's load and its save.
    const std::lock_guard lock(archive::INDEX_LOCK);
    auto index = archive::load_index(root_).value();
    change(index);
    ASSERT_TRUE(archive::save_index(root_, index));
  }
  // Yields an empty list when the samples path is not a directory, so a test can check that
  // nothing was written without the listing throwing.
  std::vector<std::string> samples() {
    return fs::is_directory(root_ / kSamplesFolderName) ? zd::testing::list_folder(root_ / kSamplesFolderName)
                                                        : std::vector<std::string>{};
  }

  // The key store is the keyring kind; extract_original below reads through this fixture's key
  // store.
  zd::testing::CommandFixture program_{{}, zd::testing::KeyStoreKind::kKeyring};
  fs::path root_ = program_.default_archive_root();
};

TEST_F(WelcomeSampleTest, AFreshRootListsTheSampleInWelcomeAndGetsItBackAfterItIsDeleted) {
  const json first = list();
  ASSERT_EQ(first["assets"].size(), 1u);
  const json& sample = first["assets"][0];
  EXPECT_EQ(sample["origin"], "welcome-sample");
  EXPECT_EQ(sample["filename"], "welcome-original.jpg");
  EXPECT_EQ(sample["mediaKind"], "image");
  EXPECT_EQ(sample["width"], 96);
  EXPECT_EQ(sample["archiveId"], first["archives"][0]["id"]);
  EXPECT_EQ(first["archives"][0]["name"], "Welcome");
  EXPECT_EQ(read_file(root_ / "samples" / "welcome-original.jpg"), sample_text_of(kWelcomeOriginalJpg));
  EXPECT_EQ(read_file(root_ / "samples" / "welcome-altered.jpg"), sample_text_of(kWelcomeAlteredJpg));
  const std::string id = sample["id"];
  const fs::path extracted = program_.make_folder("out") / "sample.jpg";
  ASSERT_TRUE(original::extract_original(program_.app().key_store, root_, id, extracted));
  EXPECT_EQ(read_file(extracted), sample_text_of(kWelcomeOriginalJpg));

  // Listed again, nothing changes; deleted, it comes back under a new id, from the user's own picture.
  EXPECT_EQ(list(), first);
  ASSERT_EQ(program_.call("delete_archive_asset", {{"assetId", id}}), "null");
  // Overwriting the original with the altered bytes makes the resealed asset's hash differ from
  // the first. Leaving "kept" in the altered file shows that an existing sample file is not
  // rewritten.
  write_file(root_ / "samples" / "welcome-original.jpg", sample_text_of(kWelcomeAlteredJpg));
  write_file(root_ / "samples" / "welcome-altered.jpg", "kept");
  const json again = list();
  ASSERT_EQ(again["assets"].size(), 1u);
  EXPECT_NE(again["assets"][0]["id"], id);
  EXPECT_NE(again["assets"][0]["sha256"], sample["sha256"]);
  EXPECT_EQ(read_file(root_ / "samples" / "welcome-altered.jpg"), "kept");
}

// Each step edits the index under the lock and then lists, so the welcome step sees the edited
// catalogue.
TEST_F(WelcomeSampleTest, OnlyAnEmptyFirstArchiveNamedExactlyWelcomeGetsTheSample) {
  // Renamed, or only in other cases: no sample.
  edit([](archive::ArchiveIndex& index) {
    index.archives[0].name = "Examples";
    auto lower = index.archives[0];
    lower.id = "arc-lower";
    lower.name = "welcome";
    index.archives.push_back(lower);
  });
  // The only candidates are "Examples" and a lowercase "welcome", and neither is exactly
  // "Welcome", so no asset is sealed and no samples folder is made.
  EXPECT_TRUE(list()["assets"].empty());
  EXPECT_TRUE(samples().empty());

  // Two named "Welcome": the first holds a file, so the empty second one is left alone.
  edit([](archive::ArchiveIndex& index) {
    index.archives[0].name = "Welcome";
    auto second = index.archives[0];
    second.id = "arc-second";
    index.archives.push_back(second);
    archive::Asset asset;
    asset.id = "asset-1";
    asset.archive_id = index.archives[0].id;
    asset.collection_id = index.archives[0].collection_id;
    asset.seal_status = "sealed-local";
    index.assets.push_back(asset);
  });
  // The single asset is the hand-made one, which shows that nothing was sealed into the empty
  // second "Welcome".
  EXPECT_EQ(list()["assets"].size(), 1u);

  // A file where the samples folder should be, or a link to the user's pictures: the listing answers without a
  // sample and writes nothing there.
  edit([](archive::ArchiveIndex& index) { index.assets.clear(); });
  write_file(root_ / "samples", "not a folder");
  EXPECT_TRUE(list()["assets"].empty());
  fs::remove(root_ / "samples");
  const fs::path pictures = program_.make_folder("Pictures");
  // The samples path now links to a folder of the user's, and the check below shows that nothing
  // lands in that folder.
  fs::create_directory_symlink(pictures, root_ / "samples");
  EXPECT_TRUE(list()["assets"].empty());
  EXPECT_EQ(zd::testing::list_folder(pictures), std::vector<std::string>{});
}

TEST_F(WelcomeSampleTest, TwoListingsAtOnceSealOneSample) {
  // One listing runs on another thread while this thread runs its own. Exactly one asset in the
  // index and one file under assets shows that the sealing happened once.
  auto other = std::async(std::launch::async, [&] { return program_.call("list_local_archive"); });
  const auto mine = program_.call("list_local_archive");
  ASSERT_TRUE(other.get());
  ASSERT_TRUE(mine);
  EXPECT_EQ(archive::snapshot_index(root_).value().assets.size(), 1u);
  EXPECT_EQ(zd::testing::list_folder(root_ / "assets").size(), 1u);
}

}  // namespace
}  // namespace zd::seal
