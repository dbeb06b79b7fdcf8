/*
 * Tests the proof commands end to end through CommandFixture. verify_qvrproof and extract_qvrproof
 * refuse a file outside every root until choose_qvrproof grants that one file, while files under
 * the Archive root need no grant. Each proof is written fresh by write_proof_file and then read
 * with the right key, a wrong key, a non-proof file or one flipped bit. Extraction offers a name
 * from the proof's stem and writes only after the key opens the proof. A proof asking for
 * UINT32_MAX rounds shows that both commands report progress and can be stopped.
 */
#include "commands/proof_commands.h"

#include <gtest/gtest.h>

#include "access/granted_paths_for_tests.h"
#include "commands/testing/command_fixture.h"
#include "commands/testing/stopped_unlock.h"
#include "proof_format/src/lib/writer.h"
#include "proof_format/src/testing/asked_rounds.h"

namespace zd {
namespace {

using nlohmann::json;
using testing::CommandFixture;

constexpr std::string_view kKey = "open-sesame";
constexpr std::string_view kMedia = "the original media, long enough for three chunks of eight bytes";

// The exact answer for an untouched proof opened with kKey: the file row confirmed, the signature
// and public record rows absent. It is compared as text, so field and row order count.
const std::string kRowsOk =
    R"([{"name":"File","status":"confirmed","detail":"Decrypted media matches the fingerprint recorded in this )"
    R"(package."},{"name":"Signature","status":"absent","detail":"This package has no owner signature."},)"
    R"({"name":"Public record","status":"absent","detail":"This package has no ledger transaction hash."}])";

// A proof file of kMedia under kKey, written quickly (one PBKDF2 round, small chunks).
std::filesystem::path write_proof_file(const std::filesystem::path& folder, std::string_view name) {
  testing::write_file(folder / "media.txt", kMedia);
  proof_format::WriteOptions options("text/plain", "media", "media.txt");
  options.unlock_key = std::string(kKey);
  // One round keeps key derivation instant in tests; the last test raises the count on purpose.
  options.iterations = 1;
  // Eight-byte chunks split kMedia across several chunks, so the flipped last byte below falls in
  // the last one.
  options.plain_chunk_bytes = 8;
  const std::filesystem::path proof = folder / name;
  // Throws so that a failed write stops the test at once instead of testing a missing file.
  if (!proof_format::write_proof(folder / "media.txt", proof, options)) throw std::runtime_error("write_proof failed");
  return proof;
}

json args(const std::filesystem::path& path, std::string_view key) {
  return {{"path", path.string()}, {"unlockKey", key}};
}

TEST(ProofCommands, AProofOutsideEveryRootIsRefusedUntilItIsChosen) {
  CommandFixture fixture;
  const auto proof = write_proof_file(fixture.make_folder("inbox"), "clip.qvrproof");
  // Before any grant, both commands give the same refusal, which asks the user to pick the file
  // again.
  for (const char* command : {"verify_qvrproof", "extract_qvrproof"}) {
    EXPECT_EQ(fixture.call(command, args(proof, kKey)).error(),
              "Choose this file again with Open or drag it onto the window.");
  }
  // Scripted answers are used in order: the first choose_qvrproof is cancelled, answers null and
  // grants nothing; the second picks the proof.
  fixture.dialogs().add_answers({ScriptedAnswer::cancelled(), ScriptedAnswer::chosen({proof})});
  EXPECT_EQ(fixture.call("choose_qvrproof"), "null");
  EXPECT_TRUE(testing::granted(fixture.allow_list()).empty());
  EXPECT_EQ(fixture.call("choose_qvrproof"), json(proof.string()).dump());
  // The last recorded request is the second dialog: a single-file open with one filter for the
  // qvrproof extension.
  const auto request = fixture.dialogs().requests().back();
  EXPECT_EQ(request.kind, "open_one");
  EXPECT_EQ(request.title, "Open proof");
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].name, "DizudaviZez proof");
  EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"qvrproof"});

  // Granted: it verifies, by its own path or another way to it, with white space around the key.
  std::filesystem::create_directory_symlink(proof.parent_path(), fixture.make_folder("x") / "link");
  EXPECT_EQ(fixture.call("verify_qvrproof", args(proof, kKey)), kRowsOk);
  // A path through the symlinked folder reaches the granted file, and the tab, space and newline
  // around the key are trimmed.
  EXPECT_EQ(fixture.call("verify_qvrproof",
                         args(fixture.make_folder("x") / "link" / "clip.qvrproof", " \t" + std::string(kKey) + "\n")),
            kRowsOk);
  // Its neighbour is not granted.
  std::filesystem::copy_file(proof, proof.parent_path() / "other.qvrproof");
  // The grant covers only the chosen file, so a copy beside it is still refused.
  EXPECT_EQ(fixture.call("verify_qvrproof", args(proof.parent_path() / "other.qvrproof", kKey)).error(),
            "Choose this file again with Open or drag it onto the window.");
}

TEST(ProofCommands, VerifyAnswersTheReportOrTheReadersSentence) {
  CommandFixture fixture;
  // Inside the Archive root, no grant is needed.
  ASSERT_TRUE(fixture.call("archive_location"));
  const auto folder = fixture.default_archive_root() / "inbox";
  std::filesystem::create_directories(folder);
  const auto proof = write_proof_file(folder, "clip.qvrproof");
  EXPECT_EQ(fixture.call("verify_qvrproof", args(proof, kKey)), kRowsOk);
  EXPECT_EQ(fixture.call("verify_qvrproof", args(proof, "wrong")).error(),
            "The unlock key does not open this proof package.");

  testing::write_file(folder / "notes.qvrproof", "just some text");
  // Only the prefix is checked, because the reader's own reason follows it.
  EXPECT_TRUE(fixture.call("verify_qvrproof", args(folder / "notes.qvrproof", kKey))
                  .error()
                  .starts_with("This is not a readable proof package: "));

  // One changed byte in the last media chunk: the rows, with the reader's detail in the note.
  std::string bytes = testing::read_file(proof);
  // XOR with 0x01 flips the lowest bit of the final byte, for example 0x41 becomes 0x40.
  bytes[bytes.size() - 1] ^= 0x01;
  testing::write_file(folder / "flipped.qvrproof", bytes);
  // This answer is a success that carries the rows: a failed integrity check is reported as a row,
  // while a wrong key is an error answer.
  const auto rows = json::parse(fixture.call("verify_qvrproof", args(folder / "flipped.qvrproof", kKey)).value());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["name"], "File");
  EXPECT_EQ(rows[0]["status"], "failed");
  const std::string note = rows[0]["detail"];
  EXPECT_TRUE(note.starts_with("The package failed its integrity check (")) << note;
  EXPECT_TRUE(note.ends_with("). It may have been changed.")) << note;
  EXPECT_EQ(rows[1]["status"], "absent");
  EXPECT_EQ(rows[2]["status"], "absent");

  // Without unlockKey, the arguments are refused with a message that names both the key and the
  // command.
  EXPECT_EQ(fixture.call("verify_qvrproof", {{"path", proof.string()}}).error(),
            "invalid args `unlockKey` for command `verify_qvrproof`: command verify_qvrproof missing required key "
            "unlockKey");
}

TEST(ProofCommands, ExtractOffersTheStemAndWritesOnlyAVerifiedOriginal) {
  CommandFixture fixture;
  const auto inbox = fixture.make_folder("inbox");
  const auto out = fixture.make_folder("out");
  // Offered names drop only the last extension and add .bin: a.b.qvrproof offers a.b.bin, and
  // .qvrproof, which has nothing before its dot, is kept whole as .qvrproof.bin.
  const std::pair<std::string, std::string> names[] = {
      {"clip.qvrproof", "clip.bin"}, {"a.b.qvrproof", "a.b.bin"}, {".qvrproof", ".qvrproof.bin"}};
  for (const auto& [name, offered] : names) {
    const auto proof = write_proof_file(inbox, name);
    allow_read(fixture.allow_list(), proof);
    fixture.dialogs().add_answers({ScriptedAnswer::cancelled()});
    // A cancelled save dialog answers null, so after all three names the out folder is still
    // empty.
    EXPECT_EQ(fixture.call("extract_qvrproof", args(proof, kKey)), "null") << name;
    EXPECT_EQ(fixture.dialogs().requests().back(), save_request("Extract original", offered, "Original media", "bin"))
        << name;
  }
  EXPECT_TRUE(testing::list_folder(out).empty());

  const auto proof = inbox / "clip.qvrproof";
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({out / "clip.bin"})});
  // The newline and spaces around the key are trimmed, and the answer is the chosen path as a JSON
  // string.
  EXPECT_EQ(fixture.call("extract_qvrproof", args(proof, "\n" + std::string(kKey) + "  ")),
            json((out / "clip.bin").string()).dump());
  EXPECT_EQ(testing::read_file(out / "clip.bin"), kMedia);
  // The written original is not added to the read grants.
  EXPECT_FALSE(testing::granted(fixture.allow_list()).contains(out / "clip.bin"));

  fixture.dialogs().add_answers({ScriptedAnswer::chosen({out / "wrong.bin"})});
  EXPECT_EQ(fixture.call("extract_qvrproof", args(proof, "wrong")).error(),
            "The unlock key does not open this proof package.");
  // The wrong key is refused, and out still holds only clip.bin.
  EXPECT_EQ(testing::list_folder(out), std::vector<std::string>{"clip.bin"});
}

// A proof may ask for 2^32-1 rounds of key derivation, 15 to 25 minutes here: both commands tell its progress,
// stop when asked, and leave nothing behind; a read started after the stop runs.
TEST(ProofCommands, AProofWithALongKeyDerivationShowsItsProgressAndStops) {
  CommandFixture fixture;
  const auto inbox = fixture.make_folder("inbox");
  const auto out = fixture.make_folder("out");
  const auto costly = write_proof_file(inbox, "costly.qvrproof");
  // UINT32_MAX, 4294967295 rounds, makes the derivation run long enough to be stopped partway.
  proof_format::testing::ask_for_rounds(costly, UINT32_MAX);
  allow_read(fixture.allow_list(), costly);

  for (const char* command : {"verify_qvrproof", "extract_qvrproof"}) {
    SCOPED_TRACE(command);
    fixture.dialogs().add_answers({ScriptedAnswer::chosen({out / "costly.bin"})});
    const auto stopped = testing::call_and_stop_unlock(fixture, command, args(costly, kKey));
    // The first progress event's total equals the UINT32_MAX rounds the proof now asks for.
    EXPECT_EQ(stopped.first_progress, R"({"done":262145,"total":4294967295})");
    EXPECT_EQ(stopped.answer.error(), "Opening the proof package was stopped.");
    EXPECT_LT(stopped.answered_after, std::chrono::seconds(20));
    // Only the proof and the media.txt from write_proof_file remain, so the stopped command left
    // no files behind.
    EXPECT_EQ(testing::list_folder(inbox), (std::vector<std::string>{"costly.qvrproof", "media.txt"}));
    EXPECT_TRUE(testing::list_folder(out).empty());
  }
  // A fresh proof read after the stops verifies normally, so a stop does not carry over to later
  // reads.
  const auto proof = write_proof_file(inbox, "clip.qvrproof");
  allow_read(fixture.allow_list(), proof);
  EXPECT_EQ(fixture.call("verify_qvrproof", args(proof, kKey)), kRowsOk);
}

}  // namespace
}  // namespace zd
