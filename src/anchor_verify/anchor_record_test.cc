/*
 * Tests record_anchor against a temporary Archive root whose catalogue lists one asset, with its
 * package sealed under a fixed package key. The fixture can write any records into the package,
 * read single entries back from it, and check that the certificate, receipt and catalogue all hold
 * the same status and reference. Separate tests cover pending and confirmed states, refused ids
 * and references, unusable records, an asset gone from the catalogue, and a package folder
 * replaced by a link. Further tests cover a write cut short by a file size limit and concurrent
 * callers.
 */
#include "anchor_verify/anchor_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <thread>
#include <vector>

#include "archive/assets_folder.h"
#include "archive/index_edit.h"
#include "archive/package_dirs.h"
#include "base/testing/file_size_limit.h"
#include "base/testing/temp_dir.h"
#include "package/package_entries.h"
#include "package/package_envelope.h"
#include "package/package_key.h"
#include "package/package_zip.h"
#include "package/zip_writer.h"

namespace zd::anchor {
namespace {

using zd::testing::read_file;

constexpr std::string_view kId = "9c1d7f2e-4b6a-4c3d-8e5f-0a1b2c3d4e5f";
// The digits in the lowercase normal form. kRecordHash adds the prefix and is what record_anchor
// stores.
const std::string kRecordDigits = "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789";
const std::string kRecordHash = "0x" + kRecordDigits;
// A second valid reference, used to show that a later call replaces the stored one.
const std::string kOtherHash = "0x" + std::string(64, '7');

// A pending seal with a null reference. Keys such as id and relay let tests check that
// record_anchor keeps what it does not set.
PackageRecords sealed_records() {
  PackageRecords records;
  records.manifest = {{"id", kId}, {"byteSize", 1234}, {"durationSeconds", 12.5}, {"width", nullptr}};
  records.certificate = {{"id", kId}, {"sealStatus", "sealed-local"}, {"anchorReference", nullptr}};
  records.receipt = {
      {"id", kId}, {"relay", "anchor-relay"}, {"sealStatus", "sealed-local"}, {"anchorReference", nullptr}};
  return records;
}

// An Archive root whose catalogue lists one asset, with a package of the given records.
class RecordAnchor : public ::testing::Test {
 protected:
  // Lists the asset at the front of the catalogue under the first archive's ids. It then writes a
  // 32-byte package key and a package sealed with that key into the asset's default folder.
  void SetUp() override {
    ASSERT_TRUE(archive::edit_index(root(), [](archive::ArchiveIndex& index) -> Result<archive::Edited<bool>> {
      archive::Asset asset;
      asset.id = std::string(kId);
      asset.archive_id = index.archives.front().id;
      asset.collection_id = index.archives.front().collection_id;
      asset.filename = "clip.mov";
      asset.sha256 = std::string(64, 'e');
      asset.seal_status = "sealed-local";
      archive::insert_asset_front(index.assets, asset);
      return archive::Edited<bool>{true};
    }));
    ASSERT_TRUE(write_package_key(folder(), std::vector<std::uint8_t>(32, 0x42)));
    write_records(sealed_records());
  }

  const std::filesystem::path& root() const { return root_.path(); }
  std::filesystem::path folder() const { return archive::default_package_dir(root(), kId).value(); }
  // The envelope's raw bytes, which tests compare before and after a refused call.
  std::string envelope() const { return read_file(folder() / "package.qvn"); }

  // Entries may be any JSON text, so a test can store what no writer would.
  void write_records(const PackageRecords& records) {
    std::filesystem::create_directories(folder());
    const auto key = read_package_key(folder()).value();
    // Zips the records and seals them with the folder's own key, as a reseal would, so
    // record_anchor can open them.
    const auto sealed = seal_envelope(key, zip_package(records).value()).value();
    zd::testing::write_file(folder() / "package.qvn", std::string(sealed.begin(), sealed.end()));
  }

  nlohmann::json entry(std::string_view name) const {
    return read_package_json(open_package(folder()).value(), name).value();
  }

  archive::Asset catalogue_asset() const {
    const auto index = archive::snapshot_index(root()).value();
    // Dereferences the found entry without a check, so the asset must still be listed.
    return *std::ranges::find(index.assets, kId, &archive::Asset::id);
  }

  // The anchor state in certificate, receipt and catalogue: all three must agree.
  void expect_state(std::string_view status, const std::string& reference) const {
    // Both records are read fresh from the package for each check, so an entry that differs from
    // the catalogue fails here.
    for (const char* name : {"certificate.json", "receipt.json"}) {
      EXPECT_EQ(entry(name).at("sealStatus"), status) << name;
      EXPECT_EQ(entry(name).at("anchorReference"), reference) << name;
    }
    EXPECT_EQ(catalogue_asset().seal_status, status);
    EXPECT_EQ(catalogue_asset().anchor_reference, reference);
  }

  // Each test gets its own Archive root.
  zd::testing::TempDir root_;
};

TEST_F(RecordAnchor, RecordsAPendingReferenceEverywhereAndKeepsTheRest) {
  const auto key_before = read_package_key(folder()).value();
  const auto manifest_bytes = read_package_entry(open_package(folder()).value(), "manifest.json").value();

  // The reference has surrounding blanks, an uppercase "0X" and uppercase digits. It is stored as
  // kRecordHash, and no block number means pending.
  const auto asset = record_anchor(
      root(), kId, "  0X" + std::string("ABCDEF0123456789ABCDEF0123456789") + "ABCDEF0123456789ABCDEF0123456789\n",
      std::nullopt);
  ASSERT_TRUE(asset) << asset.error();
  EXPECT_EQ(asset->seal_status, "sealed-local");
  EXPECT_EQ(asset->anchor_reference, kRecordHash);
  EXPECT_EQ(*asset, catalogue_asset());
  expect_state("sealed-local", kRecordHash);

  // The manifest's bytes, the other keys and the package key stay as they were.
  EXPECT_EQ(read_package_entry(open_package(folder()).value(), "manifest.json").value(), manifest_bytes);
  EXPECT_EQ(entry("receipt.json").at("relay"), "anchor-relay");
  EXPECT_EQ(entry("certificate.json").at("id"), kId);
  EXPECT_EQ(read_package_key(folder()).value(), key_before);
  // Only the key and the envelope remain in the folder, so the reseal left no other files behind.
  EXPECT_EQ(zd::testing::list_folder(folder()), (std::vector<std::string>{"package.key", "package.qvn"}));
}

TEST_F(RecordAnchor, ABlockOtherThanZeroConfirmsAndAPendingReferenceUndoesIt) {
  // Block 0 counts as pending. Block 4242 then confirms, and a later pending call with another
  // reference returns the status to sealed-local.
  ASSERT_TRUE(record_anchor(root(), kId, kRecordDigits, 0));
  expect_state("sealed-local", kRecordHash);
  ASSERT_TRUE(record_anchor(root(), kId, kRecordHash, 4242));
  expect_state("anchored-polygon", kRecordHash);
  ASSERT_TRUE(record_anchor(root(), kId, kOtherHash, std::nullopt));
  expect_state("sealed-local", kOtherHash);
}

TEST_F(RecordAnchor, ARefusedReferenceOrIdTouchesNothing) {
  const std::string before = envelope();
  const std::string index_before = read_file(root() / "index.json");
  // Malformed references (doubled prefix, 63 or 65 digits, a non-hexadecimal digit, empty) and
  // unsafe ids (a parent step, 65 characters). Block 7 would have confirmed each one had it been
  // accepted.
  const struct {
    std::string id;
    std::string reference;
    std::string error;
  } cases[] = {
      {std::string(kId), "0x0x" + kRecordDigits, "The Polygon reference is not a transaction hash."},
      {std::string(kId), "0x" + kRecordDigits.substr(1), "The Polygon reference is not a transaction hash."},
      {std::string(kId), kRecordHash + "0", "The Polygon reference is not a transaction hash."},
      {std::string(kId), "0x" + kRecordDigits.substr(1) + "g", "The Polygon reference is not a transaction hash."},
      {std::string(kId), "", "The Polygon reference is not a transaction hash."},
      {"../" + std::string(kId), kRecordHash, "The package is not in this Archive."},
      {std::string(65, 'a'), kRecordHash, "The package is not in this Archive."},
  };
  // Every case is refused before anything is written, so the envelope and the catalogue file keep
  // their bytes.
  for (const auto& c : cases) EXPECT_EQ(record_anchor(root(), c.id, c.reference, 7).error(), c.error) << c.reference;
  EXPECT_EQ(envelope(), before);
  EXPECT_EQ(read_file(root() / "index.json"), index_before);

  // An unsafe id is refused before any catalogue is read (or made).
  zd::testing::TempDir empty;
  // The root is empty and stays empty: the id "a/b" is refused before a catalogue would be made.
  EXPECT_EQ(record_anchor(empty.path(), "a/b", kRecordHash, std::nullopt).error(), "The package is not in this Archive.");
  EXPECT_TRUE(zd::testing::list_folder(empty.path()).empty());
}

TEST_F(RecordAnchor, ANullRecordStandsForAnEmptyObject) {
  PackageRecords records = sealed_records();
  // A certificate without the key gains it. A receipt stored as null becomes an object holding
  // exactly the two anchor keys.
  records.certificate.erase("anchorReference");
  records.receipt = nullptr;
  write_records(records);
  ASSERT_TRUE(record_anchor(root(), kId, kRecordHash, std::nullopt));
  EXPECT_EQ(entry("receipt.json"), (nlohmann::json{{"anchorReference", kRecordHash}, {"sealStatus", "sealed-local"}}));
  EXPECT_EQ(entry("certificate.json").at("anchorReference"), kRecordHash);
}

TEST_F(RecordAnchor, RecordsThatCannotHoldAnAnchorAreRefused) {
  // Replaces one named record in the sealed set and keeps the other two.
  const auto with = [](const char* name, nlohmann::json value) {
    PackageRecords records = sealed_records();
    if (std::string_view(name) == "certificate.json") records.certificate = std::move(value);
    if (std::string_view(name) == "receipt.json") records.receipt = std::move(value);
    return records;
  };
  const struct {
    PackageRecords records;
    std::string error;
  } cases[] = {
      {with("certificate.json", nlohmann::json::array()), "This package has no valid certificate.json."},
      {with("receipt.json", "sealed"), "This package has no valid receipt.json."},
      {with("receipt.json", 5), "This package has no valid receipt.json."},
  };
  // Each case rewrites the package and then checks that the refusal left the envelope unchanged
  // and the catalogue with no reference.
  for (const auto& c : cases) {
    write_records(c.records);
    const std::string before = envelope();
    EXPECT_EQ(record_anchor(root(), kId, kRecordHash, 1).error(), c.error);
    EXPECT_EQ(envelope(), before);
    EXPECT_EQ(catalogue_asset().anchor_reference, std::nullopt);
  }

  // The file is not a sealed envelope, so opening the package fails before any record is read.
  zd::testing::write_file(folder() / "package.qvn", "QVN1 not an envelope");
  EXPECT_EQ(record_anchor(root(), kId, kRecordHash, 1).error(), "The package envelope could not be opened.");
  EXPECT_EQ(catalogue_asset().anchor_reference, std::nullopt);
}

TEST_F(RecordAnchor, AManifestThatIsNotJsonIsRefused) {
  const auto bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  const std::string record = R"({"id":"x"})";
  // The entries are written as raw bytes through the zip writer, because a record kept as parsed
  // JSON could not hold the truncated manifest text.
  const ZipEntry entries[] = {
      {"manifest.json", bytes("{\"id\":")}, {"certificate.json", bytes(record)}, {"receipt.json", bytes(record)}};
  const auto sealed = seal_envelope(read_package_key(folder()).value(), write_stored_zip(entries).value()).value();
  zd::testing::write_file(folder() / "package.qvn", std::string(sealed.begin(), sealed.end()));
  const std::string before = envelope();
  // The manifest is read before the certificate and receipt, so the error names it even though the
  // other two are valid.
  EXPECT_EQ(record_anchor(root(), kId, kRecordHash, std::nullopt).error(), "This package has no valid manifest.json.");
  EXPECT_EQ(envelope(), before);
}

TEST_F(RecordAnchor, AnAssetGoneFromTheCatalogueIsRefusedAfterThePackage) {
  ASSERT_TRUE(archive::edit_index(root(), [](archive::ArchiveIndex& index) -> Result<archive::Edited<bool>> {
    index.assets.clear();
    return archive::Edited<bool>{true};
  }));
  // Not listed: the package is looked for at the default place, where it is.
  EXPECT_EQ(record_anchor(root(), kId, kRecordHash, std::nullopt).error(), "The package is not in this Archive.");
  // The call is refused, but the package still holds the new reference, because the catalogue is
  // edited only after the reseal.
  EXPECT_EQ(entry("receipt.json").at("anchorReference"), kRecordHash);
}

// A package folder that is a link leads to the user's copy of the package: it is neither read nor resealed, and
// the catalogue keeps its state.
TEST_F(RecordAnchor, APackageFolderThatIsALinkIsLeft) {
  // The user's copy sits beside the temporary root, outside it, so it is removed by hand at the
  // end.
  const std::filesystem::path copy = root() / ".." / (root().filename().string() + "-users-copy");
  std::filesystem::rename(folder(), copy);
  std::filesystem::create_directory_symlink(copy, folder());
  const std::string users = read_file(copy / "package.qvn");
  // The link is refused when the folder is opened. The copy's bytes and the catalogue's reference
  // stay as they were.
  EXPECT_EQ(record_anchor(root(), kId, kRecordHash, std::nullopt).error(), archive::kArchiveFolderAlteredText);
  EXPECT_EQ(read_file(copy / "package.qvn"), users);
  EXPECT_EQ(catalogue_asset().anchor_reference, std::nullopt);
  std::filesystem::remove_all(copy);
}

// The package is replaced whole: a write that fails (a full disk) leaves the old one, and the catalogue as it was.
TEST_F(RecordAnchor, AFailedWriteLeavesThePackageAsItWas) {
  const std::string before = envelope();
  {
    // The limit is half the envelope's size, so the resealed package cannot be written whole and
    // the call reports the operating system's error.
    zd::testing::FileSizeLimit limit(before.size() / 2);
    EXPECT_EQ(record_anchor(root(), kId, kRecordHash, 3).error(), "File too large (os error 27)");
  }
  EXPECT_EQ(envelope(), before);
  // The old envelope is still readable, with its reference still null.
  EXPECT_EQ(entry("receipt.json").at("anchorReference"), nullptr);
  EXPECT_EQ(catalogue_asset().anchor_reference, std::nullopt);
  // The failed reseal left nothing extra in the folder.
  EXPECT_EQ(zd::testing::list_folder(folder()), (std::vector<std::string>{"package.key", "package.qvn"}));
}

// Calls for one seal run one after another: the package and the catalogue always end in the same state.
TEST_F(RecordAnchor, ConcurrentCallsLeavePackageAndCatalogueAlike) {
  // In each of 10 rounds, 4 threads record distinct references made of the digits 0 to 3. Odd
  // callers confirm with block 9 and even ones stay pending.
  for (int round = 0; round < 10; ++round) {
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 4; ++caller) {
      callers.emplace_back([this, caller] {
        const std::string reference = "0x" + std::string(64, static_cast<char>('0' + caller));
        EXPECT_TRUE(record_anchor(root(), kId, reference, caller % 2 == 0 ? std::nullopt : std::optional(9)));
      });
    }
    for (auto& caller : callers) caller.join();
    // Whichever call ran last, its reference and status must appear alike in the certificate, the
    // receipt and the catalogue.
    const auto asset = catalogue_asset();
    ASSERT_TRUE(asset.anchor_reference);
    expect_state(asset.seal_status, *asset.anchor_reference);
  }
}

}  // namespace
}  // namespace zd::anchor
