/*
 * Tests sealing an asset's original into its package folder and extracting it again, through
 * OriginalsFixture's Archive root, key store and assets. A sealed package must hold exactly
 * original.key and original.qvrproof, and extraction must reproduce the source bytes in a file of
 * mode 0600. The refusal tests check that each failure, whether damaged input, a missing file, an
 * unsafe id or a key that cannot be written, leaves no new file behind.
 */
#include "original/originals.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/testing/temp_dir.h"
#include "keys/original_key_format.h"
#include "original/original_texts.h"
#include "original/testing/sealed_package.h"

namespace zd::original {
namespace {

using testing::OriginalsFixture;
using zd::testing::list_folder;
using zd::testing::read_file;
using zd::testing::write_file;

// Bytes from (i * 131 + 7) % 251, so values run 0 to 250 and the pattern repeats every 251 bytes:
// i = 0 gives 7 and i = 1 gives 138. The content is never all zero and differs from byte to byte.
std::string media_of(std::size_t size) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + 7) % 251);
  return content;
}

mode_t mode_of(const std::filesystem::path& path) {
  // Zero-initialised, so a failed stat, already reported by EXPECT_EQ, answers mode 0 and fails
  // the caller's mode check too.
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // Keeps the permission, setuid, setgid and sticky bits, so anything beyond 0600 fails the
  // comparison.
  return info.st_mode & 07777;
}

TEST(Originals, SealThenExtractGivesTheSameBytesInAPrivateFile) {
  OriginalsFixture f;
  const auto content = media_of(2'500'000);  // several chunks
  const auto asset = f.asset("a1", content);
  const auto key = f.seal(asset, content);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(open_asset_original_key(f.store(), f.root, asset.id), *key);
  EXPECT_EQ(original_proof_path(f.root, asset.id), f.package(asset) / "original.qvrproof");
  // No temporary or leftover file may sit beside the two sealed files.
  EXPECT_EQ(list_folder(f.package(asset)), (std::vector<std::string>{"original.key", "original.qvrproof"}));

  // The "x" folder does not exist yet, so extraction must make it.
  const auto destination = f.program.make_folder("out") / "x" / "clip.mov";
  const auto opened = extract_original(f.store(), f.root, asset.id, destination);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->media_sha256, asset.sha256);
  EXPECT_EQ(opened->media_len, content.size());
  EXPECT_EQ(read_file(destination), content);
  EXPECT_EQ(mode_of(destination), 0600u);
  // The temporary file was renamed away, so only the destination remains.
  EXPECT_EQ(list_folder(destination.parent_path()), std::vector<std::string>{"clip.mov"});
}

// A damaged proof or key, a missing original and an id that is no package each answer their text and write
// nothing at the destination.
TEST(Originals, ExtractionRefusesWhatCannotBeTrusted) {
  OriginalsFixture f;
  const auto content = media_of(300'000);
  const auto asset = f.asset("a1", content);
  ASSERT_TRUE(f.seal(asset, content));
  const auto proof = f.package(asset) / kProofFileName;
  const auto key_file = f.package(asset) / kOriginalKeyFileName;
  const auto good_proof = read_file(proof);
  const auto good_key = read_file(key_file);

  const struct {
    const char* name;
    void (*damage)(const std::filesystem::path& proof, const std::filesystem::path& key_file);
    std::string_view asset_id;
    std::string expected;
  } cases[] = {
      {"flipped proof byte", [](auto& p, auto&) { testing::flip_byte(p, std::filesystem::file_size(p) / 2); }, "a1",
       ""},
      {"flipped key byte", [](auto&, auto& k) { testing::flip_byte(k, std::filesystem::file_size(k) - 1); }, "a1",
       std::string(kOriginalKeyNotOpenedText)},
      {"no proof", [](auto& p, auto&) { std::filesystem::remove(p); }, "a1", std::string(kOriginalNotInArchiveText)},
      {"no key", [](auto&, auto& k) { std::filesystem::remove(k); }, "a1", std::string(kOriginalNotInArchiveText)},
      {"unsafe id", [](auto&, auto&) {}, "../a1", "The package is not in this Archive."},
  };
  // Both files are restored before each case, so one case's damage never carries into the next.
  for (const auto& c : cases) {
    write_file(proof, good_proof);
    write_file(key_file, good_key);
    c.damage(proof, key_file);
    // A fresh folder per case, so the empty-listing check sees only what this case wrote.
    const auto out = f.program.make_folder(std::string("out ") + c.name);
    const auto opened = extract_original(f.store(), f.root, c.asset_id, out / "clip.mov");
    ASSERT_FALSE(opened) << c.name;
    // An empty expected text, as for the flipped proof byte, checks only that extraction fails.
    if (!c.expected.empty()) {
      EXPECT_EQ(opened.error(), c.expected) << c.name;
    }
    EXPECT_EQ(list_folder(out), std::vector<std::string>{}) << c.name;
  }
}

// A source that changed since its digest was taken leaves the package folder without a proof.
TEST(Originals, SealingASourceThatNoLongerMatchesLeavesNoProof) {
  OriginalsFixture f;
  const auto asset = f.asset("a1", "the sealed bytes");
  EXPECT_EQ(f.seal(asset, "other bytes").error(), kOriginalMismatchText);
  EXPECT_TRUE(std::filesystem::is_directory(f.package(asset)));
  // The package folder itself stays, only without a proof.
  EXPECT_EQ(list_folder(f.package(asset)), std::vector<std::string>{});

  const auto source = f.program.make_folder("source") / "clip.mov";
  write_file(source, "the sealed bytes");
  // The id ".." is refused even though the package folder is given directly.
  const auto refused = seal_original(f.store(), f.package(asset),
                                     SealRequest{.asset_id = "..",
                                                 .source = source,
                                                 .mime_type = asset.mime_type,
                                                 .filename = asset.filename,
                                                 .expected_sha256 = asset.sha256});
  EXPECT_EQ(refused.error(), "The package is not in this Archive.");
}

// A proof without a key that opens it is of no use: a key that cannot be written takes the new proof with it.
TEST(Originals, AKeyThatCannotBeWrittenLeavesNoProof) {
  OriginalsFixture f;
  const auto asset = f.asset("a1", "the sealed bytes");
  // A non-empty folder at original.key's name makes writing the key fail after the proof is
  // written.
  std::filesystem::create_directories(f.package(asset) / "original.key" / "in the way");
  EXPECT_FALSE(f.seal(asset, "the sealed bytes"));
  // Only the blocking folder remains; the new proof was removed with the failed key.
  EXPECT_EQ(list_folder(f.package(asset)), std::vector<std::string>{"original.key"});
}

}  // namespace
}  // namespace zd::original
