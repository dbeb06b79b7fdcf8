/*
 * Tests remove_transfer_files against a real Archive with two assets. One asset keeps its
 * original; the other holds only its digest. The finished import lists eight files. Some are kept
 * or matched by digest; others were turned into a link, rewritten, deleted, or lie outside the
 * folder. The test checks the removed count and what is left. It also checks that a second call
 * fails because the first took the import.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "base/file_stamp.h"
#include "commands/testing/command_fixture.h"
#include "phone_import/transfer_state.h"

namespace zd {
namespace {

using testing::CommandFixture;

// Two 64-character digests, one per asset, shaped like SHA-256 hex digests.
const std::string kKept = std::string(64, 'a');
const std::string kDigestOnly = std::string(64, 'b');

// Records the canonical path and current stamp as the import would at read time; the file must
// exist, so every change is made after this.
ConsumedFile consumed(const std::filesystem::path& path, std::optional<std::string> fingerprint = std::nullopt) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) throw std::runtime_error("lstat failed");
  return {std::filesystem::canonical(path), file_stamp(status), std::move(fingerprint)};
}

// An Archive with one asset whose package keeps its original and one that holds only the digest.
void file_assets(const std::filesystem::path& root) {
  // The index lock is held across loading and saving so the two assets are added in one consistent
  // write.
  std::lock_guard lock(archive::INDEX_LOCK);
  auto index = archive::load_index(root);
  ASSERT_TRUE(index) << index.error();
  for (const auto& [id, digest] : {std::pair{"kept", kKept}, std::pair{"digest-only", kDigestOnly}}) {
    archive::Asset asset;
    asset.id = id;
    asset.collection_id = index->collections.front().id;
    asset.archive_id = index->archives.front().id;
    asset.sha256 = digest;
    index->assets.push_back(asset);
    std::filesystem::create_directories(root / "assets" / id);
  }
  testing::write_file(root / "assets" / "kept" / "original.qvrproof", "proof");
  testing::write_file(root / "assets" / "kept" / "original.key", "key");
  // A folder in place of the key is no original.
  std::filesystem::create_directory(root / "assets" / "digest-only" / "original.key");
  // The digest-only asset still has a proof file, so only the key being a folder decides that it
  // keeps no original.
  testing::write_file(root / "assets" / "digest-only" / "original.qvrproof", "proof");
  ASSERT_TRUE(archive::save_index(root, *index));
}

TEST(RemoveTransferFiles, RemovesOnlyTheFilesThatWereReadWhileTheArchiveKeepsTheirMedia) {
  CommandFixture fixture;
  auto root = archive::archive_root();
  ASSERT_TRUE(root) << root.error();
  file_assets(*root);

  const auto folder = fixture.make_folder("phone");
  const auto elsewhere = fixture.make_folder("elsewhere");
  for (const char* name : {"transfer.json", "kept.qvrproof", "upper.qvrproof", "digest-only.qvrproof",
                           "linked.qvrproof", "changed.qvrproof", "gone.qvrproof", "unlisted.qvrproof"}) {
    testing::write_file(folder / name, name);
  }
  testing::write_file(elsewhere / "outside.qvrproof", "outside");
  // Expected removals are three: transfer.json (no fingerprint), kept.qvrproof, and
  // upper.qvrproof, whose digest differs from kKept only in the case of its first four letters and
  // still matches. digest-only.qvrproof stays because its asset keeps no original, and the others
  // fail the file checks.
  FinishedImport finished{std::filesystem::canonical(folder),
                          {consumed(folder / "transfer.json"), consumed(folder / "kept.qvrproof", kKept),
                           consumed(folder / "upper.qvrproof", "AAAA" + kKept.substr(4)),
                           consumed(folder / "digest-only.qvrproof", kDigestOnly),
                           consumed(folder / "linked.qvrproof", kKept), consumed(folder / "changed.qvrproof", kKept),
                           consumed(folder / "gone.qvrproof", kKept), consumed(elsewhere / "outside.qvrproof", kKept)}};
  // Since the import: one proof became a link to a file, one was rewritten, one went away.
  std::filesystem::remove(folder / "linked.qvrproof");
  // linked.qvrproof now points at unlisted.qvrproof; lstat sees the link, so the link stays and
  // its unlisted target is untouched.
  std::filesystem::create_symlink(folder / "unlisted.qvrproof", folder / "linked.qvrproof");
  testing::write_file(folder / "changed.qvrproof", "rewritten by someone else");
  std::filesystem::remove(folder / "gone.qvrproof");
  set_finished_import(fixture.app().transfer_state, std::move(finished));

  // The answer is the count as text: transfer.json, kept.qvrproof and upper.qvrproof.
  EXPECT_EQ(fixture.call("remove_transfer_files"), "3");
  EXPECT_EQ(testing::list_folder(folder), (std::vector<std::string>{"changed.qvrproof", "digest-only.qvrproof",
                                                                    "linked.qvrproof", "unlisted.qvrproof"}));
  EXPECT_TRUE(std::filesystem::exists(elsewhere / "outside.qvrproof"));
  // The first call took the finished import, so the slot is empty and the call fails with the
  // nothing-to-clean text.
  EXPECT_EQ(fixture.call("remove_transfer_files").error(), "There is no finished phone import to clean up.");
}

}  // namespace
}  // namespace zd
