/*
 * Tests the proof package commands end to end through CommandFixture, calling each by name as the
 * page does and comparing its JSON answer or error text. PackageVerificationTest writes an
 * original file and its digest into a proofs folder under the fixture home. It builds package
 * files from three JSON records with zip_package and verifies them, granting read access first
 * except where a case checks the refusal of ungranted paths. The export test writes a catalogue, a
 * package key and a sealed envelope into an archive, scripts the save dialog, and checks that the
 * exported file holds the plain inner zip.
 */
#include "commands/package_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "access/granted_paths_for_tests.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"
#include "package/package_entries.h"
#include "package/package_envelope.h"
#include "package/package_key.h"
#include "package/package_zip.h"
#include "package/zip_writer.h"
#include "util/file_digest.h"

namespace zd {
namespace {

using nlohmann::json;
using testing::CommandFixture;

// Bytes of the sealed original; SetUp writes them to original.jpg and hashes them into digest_.
constexpr std::string_view kOriginal = "the sealed file's bytes";
// The note the answer carries when the manifest gives none, as in the anchored case, compared
// verbatim.
constexpr std::string_view kNote = "This seal records the file digest. It does not describe the scene and it does not "
                                   "attest hardware.";

// sha256_file works on files, so the bytes go through a temporary file; value() is taken
// unchecked, so a hashing failure shows at once rather than as a wrong digest.
std::string digest_of(std::string_view bytes, const std::filesystem::path& folder) {
  testing::write_file(folder / "digest.tmp", std::string(bytes));
  return sha256_file(folder / "digest.tmp").value().sha256_hex;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// An exported package: the plain inner zip.
std::filesystem::path write_package_file(const std::filesystem::path& path, const PackageRecords& records) {
  // The records are written as zip_package builds them, with no envelope, which is the form the
  // export test expects an exported package to have.
  const auto zip = zip_package(records).value();
  testing::write_file(path, std::string(zip.begin(), zip.end()));
  return path;
}

class PackageVerificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fixture_.home() / "proofs";
    std::filesystem::create_directories(folder_);
    testing::write_file(folder_ / "original.jpg", std::string(kOriginal));
    // The digest's temporary file goes to a separate scratch folder, so nothing extra appears in
    // the proofs folder the cases use.
    digest_ = digest_of(kOriginal, fixture_.make_folder("scratch"));
  }

  // Verifies as the page does after the user chose both files (granted, as Open and drops do).
  Result<json> verify(const std::filesystem::path& package, const std::filesystem::path& original) {
    // Granting both paths stands in for the user choosing them; verify_ungranted skips this step
    // to check the refusal.
    allow_read(fixture_.allow_list(), package);
    allow_read(fixture_.allow_list(), original);
    return verify_ungranted(package, original);
  }

  Result<json> verify_ungranted(const std::filesystem::path& package, const std::filesystem::path& original) {
    auto answer = fixture_.call("verify_proof_package",
                                {{"packagePath", package.string()}, {"originalPath", original.string()}});
    if (!answer) return fail(answer.error());
    // The command answers JSON text; parsing it lets the cases compare single fields.
    return json::parse(*answer);
  }

  json manifest() const {
    // A manifest with the original's digest and filename, so that a certificate with the same
    // sha256 matches.
    return {{"sha256", digest_}, {"filename", "original.jpg"}, {"sealedAt", "2026-12-01T10:00:00.000Z"}};
  }

  CommandFixture fixture_;
  std::filesystem::path folder_;
  std::string digest_;
};

// The certificate claims an anchored status and a reference, yet the answer keeps sealStatus
// sealed-local and anchorReference null and reports the claim only under anchorClaim with status
// unverified. The whole answer is compared as text, so its keys sorted by name and its compact
// spacing are part of what is checked.
TEST_F(PackageVerificationTest, AnAnchoredPackageMatchesAndItsAnchorIsOnlyAClaim) {
  const auto package = write_package_file(
      folder_ / "photo.qvn",
      {manifest(),
       {{"sha256", digest_}, {"sealStatus", "anchored-polygon"}, {"anchorReference", "0xabc"}},
       {{"sealStatus", "anchored-polygon"}}});
  // Grants access directly rather than through verify(), because this case compares the raw answer
  // text and not parsed JSON.
  allow_read(fixture_.allow_list(), package);
  allow_read(fixture_.allow_list(), folder_ / "original.jpg");
  const auto answer = fixture_.call("verify_proof_package", {{"packagePath", package.string()},
                                                             {"originalPath", (folder_ / "original.jpg").string()}});
  EXPECT_EQ(answer.value(),
            R"({"actual":")" + digest_ +
                R"(","anchorClaim":{"claimedReference":"0xabc","claimedStatus":"anchored-polygon","status":)"
                R"("unverified"},"anchorReference":null,"expected":")" +
                digest_ + R"(","filename":"original.jpg","match":true,"note":")" + std::string(kNote) +
                R"(","sealStatus":"sealed-local","sealedAt":"2026-12-01T10:00:00.000Z"})");
}

TEST_F(PackageVerificationTest, MatchAndClaimFollowTheRecordsAsTheyStand) {
  // An upper-case copy of the digest shows that a manifest and certificate agreeing in capitals
  // still match, while actual stays the lower-case file digest.
  std::string upper = digest_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string name;
    json manifest;
    json certificate;
    bool match;
    json claim;
  };
  // When a sealed-local certificate still names a reference, that reference object passes through
  // unchanged as claimedReference.
  const json local_claim = {{"claimedReference", {{"tx", 1}}}, {"claimedStatus", "sealed-local"},
                            {"status", "unverified"}};
  // Match needs a manifest digest and an object certificate with an equal sha256. A certificate
  // that is an array, a differing digest or a manifest without sha256 each give match false, not
  // an error.
  const Case cases[] = {
      {"never anchored", manifest(), {{"sha256", digest_}, {"sealStatus", "sealed-local"}, {"anchorReference", nullptr}},
       true, nullptr},
      {"a local seal that names a reference", manifest(),
       {{"sha256", digest_}, {"sealStatus", "sealed-local"}, {"anchorReference", {{"tx", 1}}}}, true, local_claim},
      {"digests in capitals", {{"sha256", upper}}, {{"sha256", upper}}, true, nullptr},
      {"a certificate that is no object", manifest(), json::array({digest_}), false, nullptr},
      {"a certificate that disagrees", manifest(), {{"sha256", std::string(64, '0')}}, false, nullptr},
      {"a manifest without a digest", {{"filename", 7}}, {{"sha256", digest_}}, false, nullptr},
  };
  for (const auto& c : cases) {
    // Every case overwrites the same case.qvn and uses an empty object as the third record.
    const auto package = write_package_file(folder_ / "case.qvn", {c.manifest, c.certificate, json::object()});
    const auto answer = verify(package, folder_ / "original.jpg");
    ASSERT_TRUE(answer) << c.name << ": " << answer.error();
    EXPECT_EQ((*answer)["match"], c.match) << c.name;
    EXPECT_EQ((*answer)["anchorClaim"], c.claim) << c.name;
    EXPECT_EQ((*answer)["actual"], digest_) << c.name;
    // sealStatus stays sealed-local whatever the certificate claims.
    EXPECT_EQ((*answer)["sealStatus"], "sealed-local") << c.name;
  }
  // Records that lack every field still verify: the missing expected, filename and sealedAt come
  // back as empty strings, and note comes back as the empty note the manifest holds.
  const auto bare = write_package_file(folder_ / "bare.qvn", {{{"note", ""}}, json::object(), json::object()});
  const auto answer = verify(bare, folder_ / "original.jpg").value();
  EXPECT_EQ(answer["expected"], "");
  EXPECT_EQ(answer["filename"], "");
  EXPECT_EQ(answer["sealedAt"], "");
  EXPECT_EQ(answer["note"], "");
}

// Each refused input must map to the exact text the page shows.
TEST_F(PackageVerificationTest, WhatIsNoPlainPackageIsRefusedWithItsText) {
  const auto original = folder_ / "original.jpg";
  const auto good = write_package_file(folder_ / "good.qvn", {manifest(), manifest(), json::object()});

  const auto sealed = folder_ / "package.qvn";
  const std::vector<std::uint8_t> key(32, 7);
  // A package sealed in an envelope is not a plain zip, so the case expects the missing
  // manifest.json text for it.
  const auto envelope = seal_envelope(key, zip_package({manifest(), manifest(), json::object()}).value()).value();
  testing::write_file(sealed, std::string(envelope.begin(), envelope.end()));

  const auto manifest_only = folder_ / "manifest-only.qvn";
  const auto manifest_text = bytes_of(manifest().dump());
  const ZipEntry one[] = {{"manifest.json", manifest_text}};
  const auto one_zip = write_stored_zip(one).value();
  testing::write_file(manifest_only, std::string(one_zip.begin(), one_zip.end()));

  const auto broken = folder_ / "broken.qvn";
  // Truncated JSON in manifest.json makes the command fail with the parser's own message, passed
  // through unchanged.
  const auto broken_text = bytes_of("{\"sha256\": ");
  const ZipEntry two[] = {{"manifest.json", broken_text}, {"certificate.json", manifest_text}};
  const auto two_zip = write_stored_zip(two).value();
  testing::write_file(broken, std::string(two_zip.begin(), two_zip.end()));

  const auto huge = folder_ / "huge.qvn";
  testing::write_file(huge, "");
  // (64u << 20) + 1 is 67,108,865 bytes, one byte over 64 MiB; the case expects this file, like
  // the envelope and the folder itself, to fail with the missing manifest text.
  std::filesystem::resize_file(huge, (64u << 20) + 1);

  const auto fifo = folder_ / "fifo.jpg";
  // A FIFO given as the original must be refused with "Choose a file." rather than read.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto outside = fixture_.make_folder("outside") / "original.jpg";
  testing::write_file(outside, std::string(kOriginal));
  // elsewhere.qvn is written but never granted, for the choose-again check.
  write_package_file(folder_ / "elsewhere.qvn", {manifest(), manifest(), json::object()});

  const std::tuple<std::filesystem::path, std::filesystem::path, std::string> cases[] = {
      {sealed, original, "This package is missing manifest.json."},
      {huge, original, "This package is missing manifest.json."},
      {folder_, original, "This package is missing manifest.json."},
      {manifest_only, original, "This package is missing certificate.json."},
      {broken, original, "EOF while parsing a value at line 1 column 11"},
      {good, fifo, "Choose a file."},
  };
  for (const auto& [package, file, text] : cases) {
    const auto answer = verify(package, file);
    ASSERT_FALSE(answer) << package << " " << file;
    EXPECT_EQ(answer.error(), text) << package << " " << file;
  }
  // Files the user never chose are not read.
  const std::string choose_again = "Choose this file again with Open or drag it onto the window.";
  EXPECT_EQ(verify_ungranted(folder_ / "elsewhere.qvn", original).error(), choose_again);
  EXPECT_EQ(verify_ungranted(good, outside).error(), choose_again);
}

// The sealed envelope and package.key sit in the asset's folder; the export must open the envelope
// with that key and write the inner zip.
TEST(PackageExport, WritesThePlainRecordsWhereTheUserSays) {
  CommandFixture fixture;
  const auto root = fixture.default_archive_root();
  auto catalogue = testing::sample_catalogue();
  catalogue.assets[0].filename = "clip.final.mov";
  testing::write_catalogue(root, catalogue);
  const json manifest = {{"sha256", std::string(64, 'a')}, {"filename", "clip.final.mov"}};
  const PackageRecords records{manifest, {{"sealStatus", "sealed-local"}}, {{"receipt", true}}};
  const auto zip = zip_package(records).value();
  const std::vector<std::uint8_t> key(32, 9);
  const auto folder = root / "assets" / "asset-1";
  ASSERT_TRUE(write_package_key(folder, key));
  const auto envelope = seal_envelope(key, zip).value();
  testing::write_file(folder / "package.qvn", std::string(envelope.begin(), envelope.end()));
  const auto out = fixture.make_folder("out");

  // A cancelled dialog answers null and writes nothing. The request shows how the default name is
  // formed: clip.final.mov loses only its last extension and becomes clip.final.qvn.
  fixture.dialogs().add_answers({ScriptedAnswer::cancelled()});
  EXPECT_EQ(fixture.call("export_proof_package", {{"assetId", "asset-1"}}), "null");
  EXPECT_EQ(fixture.dialogs().requests().back(),
            save_request("Send proof", "clip.final.qvn", "ZizaroduDava package", "qvn"));
  EXPECT_TRUE(testing::list_folder(out).empty());

  // The target's parent folder does not exist yet, so this also checks that the export creates it.
  const auto target = out / "new folder" / "clip.qvn";
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({target})});
  EXPECT_EQ(fixture.call("export_proof_package", {{"assetId", "asset-1"}}), json(target.string()).dump());
  EXPECT_EQ(testing::file_bytes(target), std::string(zip.begin(), zip.end()));
  EXPECT_EQ(read_package_json(zip, "manifest.json").value(), manifest);
  // Writing the file does not grant read access to it.
  EXPECT_FALSE(testing::granted(fixture.allow_list()).contains(target));

  EXPECT_EQ(fixture.call("export_proof_package", {{"assetId", "no-such-asset"}}).error(),
            "The package is not in this Archive.");
  // With the key removed the export fails, and no file is left at the chosen path.
  std::filesystem::remove(folder / "package.key");
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({out / "keyless.qvn"})});
  EXPECT_EQ(fixture.call("export_proof_package", {{"assetId", "asset-1"}}).error(),
            "The package key is not in this Archive.");
  EXPECT_FALSE(std::filesystem::exists(out / "keyless.qvn"));
}

}  // namespace
}  // namespace zd
