/*
 * Checks that the inner zip is reproducible byte for byte, that its layout matches the fixed zip
 * constants, and that resealing keeps the key while producing a new envelope, using sample_records
 * against a golden file, exact JSON text and computed offsets.
 */
#include "package/package_zip.h"

#include <gtest/gtest.h>

#include <string>

#include "base/testing/temp_dir.h"
#include "package/package_entries.h"
#include "package/package_envelope.h"
#include "package/package_format.h"
#include "package/package_key.h"
#include "package/zip_writer.h"

namespace zd {
namespace {

// Records as sealing builds them: keys in building order (they are written sorted), a float, a null, an
// escaped quote and non-ASCII text.
PackageRecords sample_records() {
  PackageRecords records;
  records.manifest = nlohmann::json::parse(R"({"version":1,"id":"0b6f6c1e-3f5a-4d2b-9c1e-2a7d9e8f1a2b",
    "filename":"Harbour \"dawn\" é.mov","byteSize":1048576,"mediaKind":"video","mimeType":"video/quicktime",
    "sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","sealedAt":"2024-05-01T10:11:12.345Z",
    "collection":"Trips","width":1920,"height":1080,"durationSeconds":12.5,"note":"This seal records the file digest."})");
  records.certificate = nlohmann::json::parse(R"({"version":1,"id":"0b6f6c1e-3f5a-4d2b-9c1e-2a7d9e8f1a2b",
    "filename":"Harbour \"dawn\" é.mov","collection":"Trips",
    "sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","sealedAt":"2024-05-01T10:11:12.345Z",
    "sealStatus":"sealed-local","anchorReference":null,"thumbnailDataUrl":"data:image/jpeg;base64,/9j/4AAQ",
    "note":"This seal records the file digest."})");
  records.receipt = nlohmann::json::parse(R"({"version":1,"id":"0b6f6c1e-3f5a-4d2b-9c1e-2a7d9e8f1a2b",
    "sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","sealedAt":"2024-05-01T10:11:12.345Z",
    "sealStatus":"sealed-local","anchorReference":null,"relay":"anchor-relay","algorithm":"sha256"})");
  return records;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The bytes were checked by hand against the zip format: stored entries, 1980-01-01 00:00, version 1.0 made on
// Unix, attributes 0644, no extras; a change to them breaks every earlier package's reproducibility.
TEST(PackageZip, GivesTheGoldenBytes) {
  const auto zip = zip_package(sample_records());
  ASSERT_TRUE(zip) << zip.error();
  const std::string golden = testing::read_file(std::filesystem::path(ZD_PACKAGE_TESTDATA) / "golden_inner.zip");
  EXPECT_EQ(text_of(*zip), golden);
  // A second run must equal the first, so nothing random or time-based enters the zip.
  EXPECT_EQ(zip_package(sample_records()), zip);
}

TEST(PackageZip, StoresEachRecordAsCompactSortedJson) {
  const auto zip = zip_package(sample_records()).value();
  const std::string manifest =
      R"({"byteSize":1048576,"collection":"Trips","durationSeconds":12.5,"filename":"Harbour \"dawn\" é.mov",)"
      R"("height":1080,"id":"0b6f6c1e-3f5a-4d2b-9c1e-2a7d9e8f1a2b","mediaKind":"video","mimeType":"video/quicktime",)"
      R"("note":"This seal records the file digest.","sealedAt":"2024-05-01T10:11:12.345Z",)"
      R"("sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","version":1,"width":1920})";
  // The first entry starts at offset 0, and its JSON follows its name unchanged.
  const std::string head = "PK\x03\x04\x0a\x00\x00\x00\x00\x00\x00\x00\x21\x00";
  EXPECT_EQ(text_of(zip).substr(0, head.size()), head);
  // With no extra field, the name begins right after the 30-byte header, and the 13-byte name is
  // followed directly by the stored JSON.
  EXPECT_EQ(text_of(zip).substr(zip::kLocalHeaderBytes, 13), "manifest.json");
  EXPECT_EQ(text_of(zip).substr(zip::kLocalHeaderBytes + 13, manifest.size()), manifest);
  EXPECT_EQ(text_of(read_package_entry(zip, "manifest.json").value()), manifest);

  std::size_t json_bytes = 0;
  for (const char* name : {"manifest.json", "certificate.json", "receipt.json"})
    json_bytes += read_package_entry(zip, name).value().size();
  // Fixed bytes: three local headers of 30, three central headers of 46 and one end record of 22
  // make 250, plus each name twice, (13 + 16 + 12) × 2 = 82, for 332.
  EXPECT_EQ(zip.size(), 332 + json_bytes);
  // The receipt keeps its null and is written with keys sorted and no spaces.
  EXPECT_EQ(text_of(read_package_entry(zip, "receipt.json").value()),
            R"({"algorithm":"sha256","anchorReference":null,"id":"0b6f6c1e-3f5a-4d2b-9c1e-2a7d9e8f1a2b",)"
            R"("relay":"anchor-relay","sealStatus":"sealed-local","sealedAt":"2024-05-01T10:11:12.345Z",)"
            R"("sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","version":1})");
}

// Anchoring changes two records and seals them again: the key stays, the nonce is new.
TEST(PackageZip, ResealsUnderTheSameKey) {
  testing::TempDir dir;
  const std::vector<std::uint8_t> key(32, 0x5a);
  ASSERT_TRUE(write_package_key(dir.path(), key));
  const auto envelope = seal_envelope(key, zip_package(sample_records()).value()).value();
  testing::write_file(dir / "package.qvn", text_of(envelope));

  PackageRecords records;
  const auto zip = open_package(dir.path()).value();
  records.manifest = read_package_json(zip, "manifest.json").value();
  records.certificate = read_package_json(zip, "certificate.json").value();
  records.receipt = read_package_json(zip, "receipt.json").value();
  // Only the anchorReference of certificate and receipt changes; the manifest is reused as read.
  records.certificate["anchorReference"] = "0x" + std::string(64, 'a');
  records.receipt["anchorReference"] = "0x" + std::string(64, 'a');
  ASSERT_TRUE(reseal_package(dir.path(), records));

  EXPECT_EQ(read_package_key(dir.path()), key);
  // The envelope differs from the first though the key is the same, since sealing draws a new
  // nonce.
  EXPECT_NE(testing::read_file(dir / "package.qvn"), text_of(envelope));
  const auto reopened = open_package(dir.path()).value();
  // The reopened zip equals a fresh zip of the edited records, because zipping is reproducible.
  EXPECT_EQ(reopened, zip_package(records).value());
  EXPECT_EQ(read_package_json(reopened, "receipt.json")->at("anchorReference"), "0x" + std::string(64, 'a'));
  // The listing shows no temporary file left from the replacement.
  EXPECT_EQ(testing::list_folder(dir.path()), (std::vector<std::string>{"package.key", "package.qvn"}));

  testing::TempDir no_key;
  // Without a key file, resealing stops at the key read, after the records were zipped, and
  // returns that step's text.
  EXPECT_EQ(reseal_package(no_key.path(), records).error(), "The package key is not in this Archive.");
}

// The writer makes no ZIP64 records; an archive that would need them is refused with the writer's own text.
TEST(ZipWriter, RefusesAnArchiveThatWouldNeedZip64) {
  // 65535 is the full value of the end record's 16-bit entry count, which the zip format reserves
  // to point to a ZIP64 record, so 65534 is the last count allowed.
  const std::vector<ZipEntry> at_limit(65534, ZipEntry{"a", {}});
  EXPECT_TRUE(write_stored_zip(at_limit));
  const std::vector<ZipEntry> too_many(65535, ZipEntry{"a", {}});
  EXPECT_EQ(write_stored_zip(too_many).error(), "The package records are too large for a zip archive.");
}

}  // namespace
}  // namespace zd
