/*
 * Tests checking and extracting proof files on disk, using a fixture written into a temporary
 * folder. Each test builds its own folder and then checks the returned sentence, the destination's
 * bytes and the folder's listing. The listing shows that no temporary or hidden file is left after
 * success or failure.
 */
#include "proof_format/src/lib/proof_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <regex>

#include "proof_format/src/testing/proof_fixture.h"

namespace proof_format {
namespace {

using testing::fast_options;
using testing::kFixtureKey;
using testing::list_folder;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
using testing::write_fixture;

constexpr std::string_view kMedia = "movie frames";

// Only called with proof files the test has just written, so the open is expected to succeed.
zd::FileDescriptor open_proof(const std::filesystem::path& path) { return std::move(*open_file(path, O_RDONLY)); }

// A folder holding proof.qvrproof of kMedia.
struct ProofFolder {
  TempDir dir;
  std::filesystem::path proof = dir / "proof.qvrproof";
  // The fixture's media copy is removed and the proof is renamed, so the folder holds only
  // proof.qvrproof, which the listings below rely on.
  ProofFolder() {
    write_fixture(dir.path(), kMedia, fast_options(5));
    std::filesystem::rename(dir / "fixture.qvrproof", proof);
    std::filesystem::remove(dir / "media.bin");
  }
};

TEST(CheckProofFile, AnswersTheUsersSentence) {
  ProofFolder folder;
  EXPECT_TRUE(check_proof_file(folder.proof, kFixtureKey));
  // A bad key comes back as the WrongKey sentence, a file holding only the magic as the
  // short-header Malformed detail, and a missing file as the system's text.
  EXPECT_EQ(check_proof_file(folder.proof, "wrong"),
            std::unexpected(std::string("The unlock key does not open this proof package.")));
  write_file(folder.dir / "short", "QVRPROOF");
  EXPECT_EQ(check_proof_file(folder.dir / "short", kFixtureKey),
            std::unexpected(std::string("This is not a readable proof package: missing QVRPROOF header")));
  EXPECT_EQ(check_proof_file(folder.dir / "missing", kFixtureKey),
            std::unexpected(std::string("No such file or directory (os error 2)")));
}

TEST(ExtractProofMedia, WritesTheMediaIntoNewFolders) {
  ProofFolder folder;
  const auto destination = folder.dir / "out" / "deeper" / "clip.mov";
  const auto opened = extract_proof_media(open_proof(folder.proof), kFixtureKey, destination);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->media_len, kMedia.size());
  EXPECT_EQ(read_file(destination), kMedia);
  // Only the destination is left, because the temporary clip.partial was renamed onto it.
  EXPECT_EQ(list_folder(destination.parent_path()), std::vector<std::string>{"clip.mov"});
}

TEST(ExtractProofMedia, FailureLeavesNoTraceAndTheOldDestination) {
  ProofFolder folder;
  write_file(folder.dir / "clip.mov", "old clip");
  EXPECT_EQ(extract_proof_media(open_proof(folder.proof), "wrong", folder.dir / "clip.mov"),
            std::unexpected(std::string("The unlock key does not open this proof package.")));
  // The wrong key fails at chunk 0, before any media is written, so the old clip stays unchanged.
  EXPECT_EQ(read_file(folder.dir / "clip.mov"), "old clip");
  EXPECT_EQ(list_folder(folder.dir.path()), (std::vector<std::string>{"clip.mov", "proof.qvrproof"}));
}

TEST(ExtractProofMedia, NeverTouchesAFileItDidNotCreate) {
  ProofFolder folder;
  // The plain temporary name of clip.mov is taken by the user's own file.
  write_file(folder.dir / "clip.partial", "user's file");
  // clip.partial already exists, so the exclusive create fails with EEXIST and extraction falls
  // back to a hidden random name. The final listing shows that this hidden file is gone.
  ASSERT_TRUE(extract_proof_media(open_proof(folder.proof), kFixtureKey, folder.dir / "clip.mov"));
  EXPECT_EQ(read_file(folder.dir / "clip.mov"), kMedia);
  EXPECT_EQ(read_file(folder.dir / "clip.partial"), "user's file");
  EXPECT_FALSE(extract_proof_media(open_proof(folder.proof), "wrong", folder.dir / "clip.mov"));
  EXPECT_EQ(read_file(folder.dir / "clip.partial"), "user's file");

  // A destination whose own name is its temporary name is neither truncated nor removed on failure.
  write_file(folder.dir / "notes.partial", "old notes");
  // notes.partial is its own temporary name, so the plain name is skipped and a hidden name is
  // used from the first attempt.
  EXPECT_FALSE(extract_proof_media(open_proof(folder.proof), "wrong", folder.dir / "notes.partial"));
  EXPECT_EQ(read_file(folder.dir / "notes.partial"), "old notes");
  ASSERT_TRUE(extract_proof_media(open_proof(folder.proof), kFixtureKey, folder.dir / "notes.partial"));
  EXPECT_EQ(read_file(folder.dir / "notes.partial"), kMedia);
  EXPECT_EQ(list_folder(folder.dir.path()),
            (std::vector<std::string>{"clip.mov", "clip.partial", "notes.partial", "proof.qvrproof"}));
}

TEST(ExtractProofMedia, WriteFailureRemovesTheTemporaryFile) {
  TempDir dir;
  const std::string media(3'000'000, 'm');
  write_fixture(dir.path(), media, fast_options());
  {
    // Within this block, writing the 3'000'000-byte media fails with the system's file-too-large
    // text. out/ has already been created, and the partly written temporary file inside it must be
    // gone afterwards.
    const testing::FileSizeLimit limit(2'000'000);
    EXPECT_EQ(extract_proof_media(open_proof(dir / "fixture.qvrproof"), kFixtureKey, dir / "out" / "clip.mov"),
              std::unexpected(std::string("File too large (os error 27)")));
  }
  EXPECT_EQ(list_folder(dir / "out"), std::vector<std::string>{});
}

// A complete decrypted copy that could not take its place is no less plain media.
TEST(ExtractProofMedia, FailedRenameRemovesTheDecryptedTemporaryFile) {
  ProofFolder folder;
  // A folder with something inside cannot be replaced by renaming a file onto it. The rename
  // therefore fails after the media is fully decrypted and synced, and the temporary file must
  // still be removed.
  std::filesystem::create_directories(folder.dir / "clip.mov" / "inside");
  EXPECT_EQ(extract_proof_media(open_proof(folder.proof), kFixtureKey, folder.dir / "clip.mov"),
            std::unexpected(std::string("Is a directory (os error 21)")));
  EXPECT_EQ(list_folder(folder.dir.path()), (std::vector<std::string>{"clip.mov", "proof.qvrproof"}));
}

TEST(ExtractProofMedia, TemporaryNameReplacesTheExtension) {
  const struct {
    const char* destination;
    const char* temporary;
  } cases[] = {
      {"/d/original.bin", "/d/original.partial"},
      {"/d/photo", "/d/photo.partial"},
      {"/d/.hidden", "/d/.hidden.partial"},
      {"/d/clip.tar.gz", "/d/clip.tar.partial"},
      {"clip.mov", "clip.partial"},
  };
  // ".hidden" has only a leading dot, so ".partial" is appended to it. "clip.tar.gz" loses only
  // its last extension.
  for (const auto& test : cases) {
    EXPECT_EQ(extraction_temporary_path(test.destination), test.temporary) << test.destination;
  }
}

}  // namespace
}  // namespace proof_format
