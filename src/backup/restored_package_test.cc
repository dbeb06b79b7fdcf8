/*
 * Checks prepare_restored_asset and reset_package_anchor against inner zips built by zip_package
 * from three JSON records. The asset takes the manifest's digest in lower case and loses its
 * anchor, local path and thumbnail while its other fields stay, and file names reduce to one part.
 * A manifest without a valid digest, or bytes that are no zip, are refused. Resetting strips
 * top-level anchor keys from every record and marks the certificate and receipt sealed-local.
 */
#include "backup/restored_package.h"

#include <gtest/gtest.h>

#include "package/package_entries.h"
#include "package/package_zip.h"

namespace zd::backup {
namespace {

using nlohmann::json;

// Builds an inner zip of manifest, certificate and receipt, in that order; the Result's value() is
// taken without a check.
std::vector<std::uint8_t> zip_of(json manifest, json certificate, json receipt) {
  return zip_package({std::move(manifest), std::move(certificate), std::move(receipt)}).value();
}

// A digest of 64 lowercase hex digits, which the reset must leave untouched in every record.
const std::string kDigest(64, 'a');

TEST(RestoredPackage, TheAssetTakesTheManifestsDigestAndClaimsNoAnchor) {
  archive::Asset asset;
  asset.id = "a1";
  asset.sha256 = std::string(64, 'b');
  asset.seal_status = "anchored-polygon";
  asset.anchor_reference = "0xabc";
  asset.local_path = "/somewhere/clip.mov";
  asset.stored_thumbnail = "0123456789abcdef";  // another Archive's store
  asset.phone_anchor_claim = "0xdef";
  asset.title = "Title";
  // The manifest's digest is upper-case hex, and the asset already holds another digest:
  // afterwards it must hold the manifest's 64 digits in lower case.
  const auto zip = zip_of({{"sha256", std::string(64, 'C')}}, json::object(), json::object());
  asset.filename = "clip.mov";
  ASSERT_TRUE(prepare_restored_asset(asset, PackageZip(zip), "backup-restore"));
  EXPECT_EQ(asset.sha256, std::string(64, 'c'));
  EXPECT_EQ(asset.seal_status, "sealed-local");
  EXPECT_EQ(asset.anchor_reference, std::nullopt);
  EXPECT_EQ(asset.local_path, std::nullopt);
  EXPECT_EQ(asset.stored_thumbnail, std::nullopt);
  EXPECT_EQ(asset.origin, "backup-restore");
  // The phone's anchor claim and the title are not among what the restore clears, so they come
  // through unchanged.
  EXPECT_EQ(asset.phone_anchor_claim, "0xdef");
  EXPECT_EQ(asset.title, "Title");

  // Each old file name paired with the name the restore gives it. The last part that is neither
  // empty nor "." is kept. When there is none, or it is "..", the name becomes "imported", and a
  // backslash is no separator here.
  const struct {
    const char* old_name;
    const char* name;
  } names[] = {{"a/b/c.jpg", "c.jpg"}, {"", "imported"},        {"/", "imported"},
               {".", "imported"},      {"x/..", "imported"},    {"a/./", "a"},
               {"..", "imported"},     {"x/../y.png", "y.png"}, {"c:\\d\\e.jpg", "c:\\d\\e.jpg"}};
  // A fresh asset per name, so that nothing left by an earlier case can carry into the next.
  for (const auto& n : names) {
    archive::Asset named;
    named.filename = n.old_name;
    ASSERT_TRUE(prepare_restored_asset(named, PackageZip(zip), "backup-restore"));
    EXPECT_EQ(named.filename, n.name) << n.old_name;
  }
}

TEST(RestoredPackage, AManifestWithoutAValidDigestIsRefused) {
  // The refused manifests: no digest at all, a number, 63 or 65 digits, a letter that is no hex
  // digit, and a record that is an array rather than an object.
  const json manifests[] = {json::object(),
                            {{"sha256", 5}},
                            {{"sha256", std::string(63, 'a')}},
                            {{"sha256", std::string(64, 'g')}},
                            {{"sha256", std::string(65, 'a')}},
                            json::array()};
  for (const json& manifest : manifests) {
    archive::Asset asset;
    EXPECT_FALSE(prepare_restored_asset(asset, PackageZip(zip_of(manifest, {}, {})), "backup-restore"))
        << manifest.dump();
  }
  archive::Asset asset;
  // Two bytes that are no zip at all are refused too.
  EXPECT_FALSE(prepare_restored_asset(asset, PackageZip(std::vector<std::uint8_t>{'n', 'o'}), "backup-restore"));
}

// One record holding every anchor claim serves as manifest, certificate and receipt. As the
// expected records show, SEALSTATUS goes with sealStatus, while tx_hash, polygon_tx and an
// anchorReference nested below the top level stay.
TEST(RestoredPackage, ResetRemovesEveryTopLevelAnchorClaim) {
  const json claims = {{"sealStatus", "anchored-polygon"},
                       {"SEALSTATUS", "x"},
                       {"anchorReference", "0xabc"},
                       {"phoneAnchorClaim", "0xdef"},
                       {"chain_tx_hash", "0x1"},
                       {"chainTxId", "0x2"},
                       {"txHash", "0x3"},
                       {"tx_hash", "kept"},
                       {"polygon_tx", "kept"},
                       {"nested", {{"anchorReference", "kept"}}},
                       {"sha256", kDigest}};
  const auto reset = reset_package_anchor(PackageZip(zip_of(claims, claims, claims)));
  ASSERT_TRUE(reset) << reset.error();
  const json kept = {
      {"tx_hash", "kept"}, {"polygon_tx", "kept"}, {"nested", {{"anchorReference", "kept"}}}, {"sha256", kDigest}};
  // Only the certificate and receipt gain sealStatus "sealed-local" and a null anchorReference;
  // the manifest gains neither.
  json marked = kept;
  marked["sealStatus"] = "sealed-local";
  marked["anchorReference"] = nullptr;
  EXPECT_EQ(read_package_json(*reset, "manifest.json").value(), kept);
  EXPECT_EQ(read_package_json(*reset, "certificate.json").value(), marked);
  EXPECT_EQ(read_package_json(*reset, "receipt.json").value(), marked);
}

// A null certificate or receipt becomes an object holding only the two marks, and a manifest that
// is an array passes through unchanged. A certificate that is an array, or a receipt that is a
// string, fails the whole reset.
TEST(RestoredPackage, ResetMarksNullRecordsAndRefusesOtherShapes) {
  const auto reset = reset_package_anchor(PackageZip(zip_of(json::array(), nullptr, nullptr)));
  ASSERT_TRUE(reset) << reset.error();
  const json marked = {{"sealStatus", "sealed-local"}, {"anchorReference", nullptr}};
  EXPECT_EQ(read_package_json(*reset, "manifest.json").value(), json::array());
  EXPECT_EQ(read_package_json(*reset, "certificate.json").value(), marked);
  EXPECT_EQ(read_package_json(*reset, "receipt.json").value(), marked);
  EXPECT_FALSE(reset_package_anchor(PackageZip(zip_of({}, json::array(), {}))));
  EXPECT_FALSE(reset_package_anchor(PackageZip(zip_of({}, {}, "text"))));
}

}  // namespace
}  // namespace zd::backup
