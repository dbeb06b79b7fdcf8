/*
 * Tests the export_qvrproof command end to end. Each test seals one asset into the catalogue,
 * scripts the save dialog's answer, calls the command and opens the resulting proof with its
 * unlock key. SetUp points TMPDIR at a watched folder and sets the proof page address; TearDown
 * restores both, so each test can check that no decrypted copy is left in temporary storage. The
 * cases cover cancelling, repeated exports, the answer's key order, the transaction hash beside
 * the signature, the browser size limit, a replaced original and a full drive.
 */
#include "proof_export/proof_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "commands/testing/catalogue_files.h"
#include "base/testing/tmpfs_drive.h"
#include "config/core_settings.h"
#include "original/testing/sealed_package.h"
#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/proof_file.h"
#include "proof_format/src/sign/verify_report.h"

namespace zd {
namespace {

using nlohmann::json;
using original::testing::OriginalsFixture;

// The link prefix the tests expect before "#key=".
constexpr std::string_view kProofPage = "https://proofs.example/open/";
// A well-formed 32-byte hash in lower case, the form the export writes for any reference it
// accepts.
constexpr std::string_view kTxHash = "0x00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Deterministic bytes from position and seed, each in 0..250; another seed gives other bytes of
// the same length, which the replaced-original test needs.
std::string media_of(std::size_t size, int seed = 7) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + seed) % 251);
  return content;
}

// Sealed assets in the catalogue, the proof page set, and TMPDIR a folder the test watches.
class ProofExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = f_.program.make_folder("tmp");
    // Saved so that TearDown can restore or unset it; meanwhile the export's private temp folder
    // lands in tmp_.
    saved_tmpdir_ = ::getenv("TMPDIR") ? std::optional<std::string>(::getenv("TMPDIR")) : std::nullopt;
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    CoreSettings settings;
    settings.proof_page_url = std::string(kProofPage);
    // Overridden for each test and cleared in TearDown, so other tests see the default settings.
    override_core_settings(settings);
    out_ = f_.program.make_folder("out");
  }

  void TearDown() override {
    override_core_settings(std::nullopt);
    if (saved_tmpdir_) ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1); else ::unsetenv("TMPDIR");
  }

  // Seals `content` as the catalogue's only asset.
  archive::Asset seal(const std::string& content, std::optional<std::string> reference = std::nullopt,
                      const std::string& filename = "clip.final.mov") {
    // Every call writes a catalogue that holds this asset alone, so tests that seal in a loop
    // replace the previous asset-1.
    auto asset = f_.asset("asset-1", content, filename);
    auto catalogue = zd::testing::sample_catalogue();
    asset.collection_id = catalogue.archives[0].collection_id;
    asset.archive_id = catalogue.archives[0].id;
    asset.sealed_at = "2026-12-01T10:00:00.123Z";
    asset.seal_status = "sealed-local";
    asset.anchor_reference = std::move(reference);
    catalogue.assets = {asset};
    zd::testing::write_catalogue(f_.root, catalogue);
    // EXPECT rather than ASSERT, so a failed seal still returns the asset and the later checks
    // report the failure.
    EXPECT_TRUE(f_.seal(asset, content));
    return asset;
  }

  Result<json> export_to(const std::filesystem::path& target) {
    // Queues one dialog answer choosing target before the command runs.
    f_.program.dialogs().add_answers({ScriptedAnswer::chosen({target})});
    auto answer = f_.program.call("export_qvrproof", {{"assetId", "asset-1"}});
    if (!answer) return fail(answer.error());
    return json::parse(*answer);
  }

  // The proof file's meta, opened with `key`; its media lands in `media`.
  json open_proof(const std::filesystem::path& proof, const std::string& key, const std::filesystem::path& media) {
    // A failed extract records a test failure and yields empty meta, so callers go on without
    // crashing.
    auto opened = proof_format::extract_proof_media(proof_format::open_file(proof, O_RDONLY).value(), key, media);
    EXPECT_TRUE(opened) << opened.error();
    return opened ? opened->meta : json();
  }

  OriginalsFixture f_;
  std::filesystem::path tmp_;
  std::filesystem::path out_;
  std::optional<std::string> saved_tmpdir_;
};

TEST_F(ProofExportTest, TheProofOpensWithItsKeyAndCarriesASignedRecord) {
  const auto content = media_of(300'000);
  const auto asset = seal(content);

  f_.program.dialogs().add_answers({ScriptedAnswer::cancelled()});
  // A cancelled save answers JSON null.
  EXPECT_EQ(f_.program.call("export_qvrproof", {{"assetId", "asset-1"}}), "null");
  const auto request = f_.program.dialogs().requests().back();
  EXPECT_EQ(request.title, "Send proof");
  // clip.final.mov keeps its inner dot, because only the last extension is replaced.
  EXPECT_EQ(request.default_name, "clip.final.qvrproof");
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].name, "DizudaviZez proof");
  EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"qvrproof"});
  // Empty even after a cancel, so the copy decrypted before the dialog was removed.
  EXPECT_TRUE(zd::testing::list_folder(tmp_).empty());

  const auto first = export_to(out_ / "first.qvrproof").value();
  const auto second = export_to(out_ / "second.qvrproof").value();
  EXPECT_EQ(first["path"], (out_ / "first.qvrproof").string());
  EXPECT_EQ(first["link"], std::string(kProofPage) + "#key=" + first["unlockKey"].get<std::string>());
  EXPECT_EQ(first["mediaSha256"], asset.sha256);
  EXPECT_EQ(first["opensInBrowser"], true);
  // Each export gets a fresh unlock key, while the signer and the media digest stay the same.
  EXPECT_NE(first["unlockKey"], second["unlockKey"]);
  EXPECT_EQ(first["ownerAddress"], second["ownerAddress"]);
  EXPECT_EQ(first["mediaSha256"], second["mediaSha256"]);
  EXPECT_TRUE(zd::testing::list_folder(tmp_).empty());

  const auto meta = open_proof(out_ / "first.qvrproof", first["unlockKey"], out_ / "media.bin");
  EXPECT_EQ(zd::testing::read_file(out_ / "media.bin"), content);
  // Row 1 is the signature check, confirmed with the owner address in its detail; row 2 is
  // expected absent for this asset.
  const auto rows = proof_format::verify_report(meta, std::nullopt);
  EXPECT_EQ(rows[1].status, "confirmed") << rows[1].detail;
  EXPECT_EQ(rows[1].detail, "Signature recovers to " + first["ownerAddress"].get<std::string>() + ".");
  EXPECT_EQ(rows[2].status, "absent");
}

TEST_F(ProofExportTest, TheAnswerKeepsItsKeysInOrder) {
  seal(media_of(1000));
  f_.program.dialogs().add_answers({ScriptedAnswer::chosen({out_ / "a.qvrproof"})});
  const auto answer = f_.program.call("export_qvrproof", {{"assetId", "asset-1"}}).value();
  const auto parsed = nlohmann::ordered_json::parse(answer);
  std::vector<std::string> keys;
  for (const auto& entry : parsed.items()) keys.push_back(entry.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "unlockKey", "link", "mediaSha256", "opensInBrowser",
                                            "ownerAddress"}))
      << answer;
}

TEST_F(ProofExportTest, OnlyATransactionHashRidesBesideTheSignature) {
  // "0xABC" is too short to be a hash and adds nothing; the padded upper-case reference is trimmed
  // and lowered to kTxHash.
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},
      {"0xABC", std::nullopt},
      {std::string(kTxHash), std::string(kTxHash)},
      {"  0X00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF ", std::string(kTxHash)},
  };
  for (const auto& [reference, expected] : cases) {
    // Each round reseals asset-1 and writes over p.qvrproof.
    seal(media_of(500), reference);
    const auto answer = export_to(out_ / "p.qvrproof").value();
    const auto meta = open_proof(out_ / "p.qvrproof", answer["unlockKey"], out_ / "m.bin");
    const auto& record = meta["proof"];
    if (expected) {
      EXPECT_EQ(record["chain_tx_hash"], *expected) << reference.value_or("none");
    } else {
      EXPECT_FALSE(record.contains("chain_tx_hash")) << reference.value_or("none");
    }
    // The signature covers the manifest alone, so it holds either way.
    EXPECT_EQ(proof_format::verify_report(meta, std::nullopt)[1].status, "confirmed");
  }
}

TEST_F(ProofExportTest, OpensInTheBrowserBelow25MiB) {
  // 26214400 bytes is 25 MiB: one byte below it opens in the browser, while exactly that size does
  // not.
  constexpr std::size_t kBrowserLimit = 26'214'400;
  for (const std::size_t size : {kBrowserLimit - 1, kBrowserLimit}) {
    seal(media_of(size));
    EXPECT_EQ(export_to(out_ / "big.qvrproof").value()["opensInBrowser"], size < kBrowserLimit) << size;
  }
}

TEST_F(ProofExportTest, AReplacedOriginalIsRefusedBeforeAnyDialog) {
  const auto asset = seal(media_of(2000));
  // The package now holds the original of other bytes, sealed for this asset.
  const auto other = media_of(2000, 11);
  // The package is resealed from other bytes while the catalogue keeps the first digest, so the
  // decrypted copy fails the check.
  auto impostor = asset;
  impostor.sha256 = f_.asset("asset-1", other).sha256;
  ASSERT_TRUE(f_.seal(impostor, other));
  // The dialog count is taken here so the check below proves the refusal came before any save
  // prompt.
  const auto requests = f_.program.dialogs().requests().size();
  EXPECT_EQ(f_.program.call("export_qvrproof", {{"assetId", "asset-1"}}).error(),
            "The original no longer matches its seal, so a proof package cannot be made.");
  EXPECT_EQ(f_.program.dialogs().requests().size(), requests);
  EXPECT_TRUE(zd::testing::list_folder(tmp_).empty());
  // An unknown id fails with the archive's not-found text.
  EXPECT_EQ(f_.program.call("export_qvrproof", {{"assetId", "no-such"}}).error(), "The package is not in this Archive.");
}

TEST_F(ProofExportTest, AFailedWriteLeavesTheChosenFileAsItWas) {
  std::string refusal;
  // A small tmpfs mount to fill; where mounting is refused, the test is skipped.
  auto drive = zd::testing::TmpfsDrive::mount(&refusal);
  if (!drive) GTEST_SKIP() << "no drive to fill: " << refusal;
  seal(media_of(5'000'000));  // more than the drive holds
  const auto chosen = drive->path() / "kept.qvrproof";
  // A file already at the chosen path, which the failed write must leave untouched.
  zd::testing::write_file(chosen, "the user's own file");
  const auto answer = export_to(chosen);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "The proof package could not be saved: No space left on device (os error 28)");
  EXPECT_EQ(zd::testing::read_file(chosen), "the user's own file");
  // Only the user's file remains on the drive, so no partial output was left beside it.
  EXPECT_EQ(zd::testing::list_folder(drive->path()), std::vector<std::string>{"kept.qvrproof"});
  EXPECT_TRUE(zd::testing::list_folder(tmp_).empty());
}

}  // namespace
}  // namespace zd
