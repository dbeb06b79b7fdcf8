/*
 * Tests verify_report row by row, on metas built around records signed by the scalar 1, whose
 * address is kReportKeyOneAddress. Helpers build the meta and sign manifests, then damage records
 * in targeted ways: uppercasing text, replacing the last character, turning s into its high form,
 * or setting one signature byte. Each case compares a row with an expected CheckRow, detail text
 * included. One test goes through write_proof and the fixture reader, so the meta checked is one
 * an export carries.
 */
#include "proof_format/src/sign/verify_report.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/hex.h"
#include "proof_format/src/lib/writer.h"
#include "proof_format/src/sign/keccak.h"
#include "proof_format/src/sign/manifest.h"
#include "proof_format/src/sign/signature.h"
#include "proof_format/src/testing/proof_fixture.h"

namespace proof_format {
namespace {

constexpr std::string_view kHelloDigest = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";  // "hello"
constexpr std::string_view kReportKeyOneAddress = "0x7e5f4552091a69125d5dfcb7b8c2659029395bdf";
constexpr std::string_view kTx = "0x00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// 32 big-endian bytes whose only nonzero byte is `last`; key(1) signs every record and key(2)
// signs as someone other than the owner.
SigningKeyBytes key(std::uint8_t last) {
  SigningKeyBytes bytes{};
  bytes.back() = last;
  return bytes;
}

nlohmann::json manifest() { return *build_manifest("2024-05-01T10:20:30Z", 5, kHelloDigest, "text/plain", kReportKeyOneAddress); }

// The meta's sha256 equals the manifest's media_sha256, so the File row confirms unless a test
// changes one of them; the meta's v is not read by verify_report.
nlohmann::json meta_with(const nlohmann::json& record) {
  return {{"media", {{"len", 5}, {"mime", "text/plain"}, {"sha256", kHelloDigest}}}, {"proof", record}, {"v", 2}};
}

// The default argument is evaluated on each call, so every record is signed over a fresh manifest.
nlohmann::json signed_record(const nlohmann::json& signed_manifest = manifest()) {
  return *sign_manifest(key(1), signed_manifest);
}

std::string upper(std::string_view text) {
  std::string result(text);
  // Casting through unsigned char keeps toupper defined for every byte value.
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Expects non-empty text; used to put a non-hex 'g' into the signature's last digit.
std::string with_last_character(const std::string& text, char last) { return text.substr(0, text.size() - 1) + last; }

// The signature with s replaced by n - s: as valid a signature, but not in the low-s form.
std::string high_s(const std::string& signature) {
  static constexpr std::string_view kCurveOrder = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
  auto bytes = *zd::hex_decode(signature.substr(2));
  const auto order = *zd::hex_decode(kCurveOrder);
  int borrow = 0;
  // Subtracts s (bytes 32 to 63) from n from the least significant byte up, carrying a borrow. For
  // example, an n byte of 0x41 minus an s byte of 0x50 is -15, which stores 0xf1 and borrows 1.
  for (int i = 31; i >= 0; --i) {
    const int difference = order[i] - bytes[32 + i] - borrow;
    bytes[32 + i] = static_cast<std::uint8_t>(difference & 0xff);
    borrow = difference < 0 ? 1 : 0;
  }
  // r and v are kept, so only the size of s differs from the original.
  return "0x" + zd::to_hex(bytes);
}

// Rows come back as File, Signature and Public record, so index 1 is the Signature row.
const CheckRow& signature_row(const std::array<CheckRow, 3>& rows) { return rows[1]; }

const CheckRow kFileConfirmed{"File", "confirmed", "Decrypted media matches the fingerprint recorded in this package."};
const CheckRow kSignatureConfirmed{"Signature", "confirmed",
                                   "Signature recovers to 0x7e5f4552091a69125d5dfcb7b8c2659029395bdf."};
const CheckRow kSignatureAbsent{"Signature", "absent", "This package has no owner signature."};
const CheckRow kRecordAbsent{"Public record", "absent", "This package has no ledger transaction hash."};
const CheckRow kRecordUnverified{
    "Public record", "unverified",
    "This package claims a Polygon anchor or ledger transaction. The named hash is not a transaction."};

CheckRow signature_failed(std::string detail) { return {"Signature", "failed", std::move(detail)}; }
CheckRow record_pending(std::string_view tx) {
  return {"Public record", "pending",
          "This package names Polygon transaction " + std::string(tx) + ". Confirmation is checked separately."};
}

TEST(VerifyReport, ReadsAnExportedProofAndAnOriginal) {
  testing::TempDir dir;
  testing::write_file(dir / "hello.txt", "hello");
  auto options = testing::fast_options();
  auto record = signed_record();
  // tx_hash is one of kLedgerKeys, so the exported record yields a pending row naming kTx.
  record["tx_hash"] = kTx;
  options.proof = record;
  ASSERT_TRUE(write_proof(dir / "hello.txt", dir / "export.qvrproof", options));
  const auto exported =
      testing::read_fixture(dir / "export.qvrproof", testing::kFixtureKey, testing::ReadMode::Buffered);
  ASSERT_TRUE(exported.result);
  EXPECT_EQ(verify_report(exported.result->meta, std::nullopt),
            (std::array{kFileConfirmed, kSignatureConfirmed, record_pending(kTx)}));

  // Without a proof the same file exports a meta with no signature and no ledger hash, and its
  // File row still confirms.
  options.proof.reset();
  ASSERT_TRUE(write_proof(dir / "hello.txt", dir / "original.qvrproof", options));
  const auto original =
      testing::read_fixture(dir / "original.qvrproof", testing::kFixtureKey, testing::ReadMode::Buffered);
  EXPECT_EQ(verify_report(original.result->meta, std::nullopt),
            (std::array{kFileConfirmed, kSignatureAbsent, kRecordAbsent}));
}

TEST(VerifyReport, FailureTextFailsTheFileRowOnly) {
  // The failure text becomes the File row's detail word for word, and the other two rows are still
  // computed from the meta.
  EXPECT_EQ(verify_report(meta_with(signed_record()), "The package failed its integrity check (chunk 3)."),
            (std::array{CheckRow{"File", "failed", "The package failed its integrity check (chunk 3)."},
                        kSignatureConfirmed, kRecordAbsent}));
  // A null meta has neither media nor proof, yet all three rows are produced.
  EXPECT_EQ(verify_report(nlohmann::json(), "note"),
            (std::array{CheckRow{"File", "failed", "note"}, kSignatureAbsent, kRecordAbsent}));
}

TEST(VerifyReport, FileRowComparesTheSignedDigest) {
  auto other = manifest();
  // The signature over a different digest is sound, but that digest no longer equals the meta's,
  // so only the File row fails.
  other["media_sha256"] = std::string(64, 'a');
  EXPECT_EQ(verify_report(meta_with(signed_record(other)), std::nullopt)[0],
            (CheckRow{"File", "failed", "Decrypted media does not match the signed manifest."}));
  auto capitals = signed_record();
  // Capitals put in after signing still confirm the File row, because that side is lowercased.
  capitals["manifest"]["media_sha256"] = upper(kHelloDigest);
  EXPECT_EQ(verify_report(meta_with(capitals), std::nullopt)[0], kFileConfirmed);
}

TEST(VerifyReport, SignatureRowRebuildsTheSignedManifest) {
  auto software = manifest();
  software["device_key_class"] = "software";
  auto implicit_class = signed_record(software);
  // Erasing the member after signing with "software" still verifies, because the rebuild restores
  // that default.
  implicit_class["manifest"].erase("device_key_class");
  EXPECT_EQ(signature_row(verify_report(meta_with(implicit_class), std::nullopt)), kSignatureConfirmed);

  auto bounded = manifest();
  // lower_bound is one of the rebuilt keys, so a manifest signed with it hashes the same on
  // rebuild.
  bounded["lower_bound"] = "2024-05-01T10:00:00Z";
  EXPECT_EQ(signature_row(verify_report(meta_with(signed_record(bounded)), std::nullopt)), kSignatureConfirmed);

  auto extra = manifest();
  // note was signed into the hash but is dropped by the rebuild, so the recomputed hash differs.
  extra["note"] = "not part of a manifest";
  EXPECT_EQ(signature_row(verify_report(meta_with(signed_record(extra)), std::nullopt)),
            signature_failed("Canonical manifest hash does not match the embedded manifest hash."));

  // Extra members of the embedded manifest that were not signed are ignored.
  auto added = signed_record();
  added["manifest"]["note"] = "added later";
  EXPECT_EQ(signature_row(verify_report(meta_with(added), std::nullopt)), kSignatureConfirmed);
}

TEST(VerifyReport, SignatureRowFailures) {
  const std::string uncheckable = "Owner signature could not be checked.";
  // Each case signs a fresh record, applies one edit and returns only the Signature row.
  const auto with = [](const std::function<void(nlohmann::json&)>& edit) {
    auto record = signed_record();
    edit(record);
    return signature_row(verify_report(meta_with(record), std::nullopt));
  };
  const auto with_signature_byte = [&](std::size_t index, std::uint8_t value) {
    return with([&](auto& record) {
      // `template` is needed because record's type is a generic lambda parameter.
      auto bytes = *zd::hex_decode(record["owner_signature"].template get<std::string>().substr(2));
      bytes[index] = value;
      record["owner_signature"] = "0x" + zd::to_hex(bytes);
    });
  };

  // Erasing mime, setting it to null, or erasing the whole manifest all fail the required-key
  // check, since the rebuild drops nulls.
  EXPECT_EQ(with([](auto& r) { r["manifest"].erase("mime"); }),
            signature_failed("Proof record is missing a manifest field."));
  EXPECT_EQ(with([](auto& r) { r["manifest"]["mime"] = nullptr; }),
            signature_failed("Proof record is missing a manifest field."));
  EXPECT_EQ(with([](auto& r) { r.erase("manifest"); }), signature_failed("Proof record is missing a manifest field."));
  // 5.0 is a floating-point JSON number even though it is whole, so canonical_json refuses it.
  EXPECT_EQ(with([](auto& r) { r["manifest"]["media_len"] = 5.0; }),
            signature_failed("Canonical JSON only accepts integers."));
  // Only lowercase "0x" is stripped and lowercasing comes after, so "0X" is left in and the
  // comparison fails.
  EXPECT_EQ(with([](auto& r) { r["manifest_hash"] = "0X" + r["manifest_hash"].template get<std::string>(); }),
            signature_failed("Canonical manifest hash does not match the embedded manifest hash."));
  // One extra digit makes the digit count odd; two extra digits make 66 bytes.
  EXPECT_EQ(with([](auto& r) { r["owner_signature"] = r["owner_signature"].template get<std::string>() + "0"; }),
            signature_failed(uncheckable));
  EXPECT_EQ(with([](auto& r) { r["owner_signature"] = r["owner_signature"].template get<std::string>() + "00"; }),
            signature_failed(uncheckable));
  EXPECT_EQ(with([](auto& r) { r["owner_signature"] = with_last_character(r["owner_signature"], 'g'); }),
            signature_failed(uncheckable));
  // A number reads as empty text, which cannot give 65 bytes.
  EXPECT_EQ(with([](auto& r) { r["owner_signature"] = 7; }), signature_failed(uncheckable));
  // v = 31 maps to recovery id 4, and v = 4 stays 4; both are above 3.
  EXPECT_EQ(with_signature_byte(64, 31), signature_failed(uncheckable));
  EXPECT_EQ(with_signature_byte(64, 4), signature_failed(uncheckable));
  // r and s of zero are refused when the signature is checked.
  EXPECT_EQ(with([](auto& r) { r["owner_signature"] = "0x" + std::string(130, '0'); }), signature_failed(uncheckable));
  // The high-s form recovers, but the verification after recovery refuses s above n / 2.
  EXPECT_EQ(with([](auto& r) { r["owner_signature"] = high_s(r["owner_signature"].template get<std::string>()); }),
            signature_failed(uncheckable));
  // Changing the owner after signing changes the rebuilt manifest, so the hash check fails before
  // any address is compared.
  EXPECT_EQ(with([](auto& r) { r["manifest"]["owner_address"] = "0x" + std::string(40, '1'); }),
            signature_failed("Canonical manifest hash does not match the embedded manifest hash."));
}

TEST(VerifyReport, SignatureRowAcceptsLooseButEqualForms) {
  const auto with = [](const std::function<void(nlohmann::json&)>& edit) {
    auto record = signed_record();
    edit(record);
    return signature_row(verify_report(meta_with(record), std::nullopt));
  };
  // Surrounding white space, several "0x" and capitals are all undone by trimming, stripping and
  // lowercasing.
  EXPECT_EQ(with([](auto& r) {
              r["manifest_hash"] =
                  std::string(" 0x0x").append(upper(r["manifest_hash"].template get<std::string>())).append("\n");
            }),
            kSignatureConfirmed);
  // The signature without "0x" and in capitals decodes to the same 65 bytes.
  EXPECT_EQ(with([](auto& r) {
              r["owner_signature"] =
                  std::string(" ").append(upper(r["owner_signature"].template get<std::string>().substr(2)));
            }),
            kSignatureConfirmed);
  // v as the bare recovery id.
  EXPECT_EQ(with([](auto& r) {
              std::string text = r["owner_signature"];
              const auto v = zd::hex_decode(text.substr(130))->front();
              // v is the last byte, hex digits 130 and 131 after "0x"; subtracting 27 turns 0x1b
              // or 0x1c into 0 or 1, which recovery also accepts.
              r["owner_signature"] = text.substr(0, 130) + zd::to_hex(std::array<std::uint8_t, 1>{std::uint8_t(v - 27)});
            }),
            kSignatureConfirmed);
}

TEST(VerifyReport, SignatureByAnotherKeyDoesNotRecoverToTheOwner) {
  auto record = signed_record();
  const auto other = parse_signing_key(key(2));
  // Key 2 signs exactly the digest the owner signed, so recovery succeeds but gives key 2's
  // address.
  const auto signature = sign_digest(*other, eip191_digest(*manifest_hash(manifest())));
  record["owner_signature"] = "0x" + zd::to_hex(*signature);
  EXPECT_EQ(signature_row(verify_report(meta_with(record), std::nullopt)),
            signature_failed("Owner signature does not recover to the manifest owner address."));
}

TEST(VerifyReport, PublicRecordRow) {
  // Capital digits; kTx is the same 64 digits in lowercase with "0x".
  const std::string digits = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";
  const auto row_for = [](const nlohmann::json& record_members, const nlohmann::json& meta_members) {
    auto record = signed_record();
    // update adds or replaces top-level members, placing the ledger keys in the record or in the
    // meta.
    record.update(record_members);
    auto meta = meta_with(record);
    meta.update(meta_members);
    return verify_report(meta, std::nullopt)[2];
  };
  const auto none = nlohmann::json::object();
  // A padded "0X" hash in the record is pending and shown normalised as kTx.
  EXPECT_EQ(row_for({{"anchor", " 0X" + digits + " "}}, none), record_pending(kTx));
  // 63 digits are no hash, but a non-blank ledger value still makes a claim.
  EXPECT_EQ(row_for({{"anchor_reference", digits.substr(1)}}, none), kRecordUnverified);
  // chain_tx_hash comes first in kLedgerKeys but holds no hash, so tx_hash supplies it.
  EXPECT_EQ(row_for({{"chain_tx_hash", digits.substr(1)}, {"tx_hash", digits}}, none), record_pending(kTx));
  // The meta is searched when the record names no hash.
  EXPECT_EQ(row_for(none, {{"polygon_tx", digits}}), record_pending(kTx));
  // A number is no hash but is a claim.
  EXPECT_EQ(row_for({{"anchorReference", 42}}, none), kRecordUnverified);
  // null and blank text claim nothing.
  EXPECT_EQ(row_for({{"anchorReference", nullptr}, {"tx_hash", "  "}}, none), kRecordAbsent);
  // sealStatus counts only when it contains lowercase "anchor"; "ANCHORED" and "sealed-local" do
  // not.
  EXPECT_EQ(row_for(none, {{"sealStatus", "anchored-polygon"}}), kRecordUnverified);
  EXPECT_EQ(row_for(none, {{"sealStatus", "ANCHORED"}}), kRecordAbsent);
  EXPECT_EQ(row_for(none, {{"sealStatus", "sealed-local"}}), kRecordAbsent);
}

TEST(FindLedgerTx, TakesTheFirstKeyThatHoldsAHash) {
  // Under keys b, c, a: b is not a string and c holds 64 capital digits, so c is returned
  // lowercased before a is tried.
  const nlohmann::json value = {{"a", "0x" + std::string(64, 'f')}, {"b", 7}, {"c", std::string(64, 'E')}};
  const std::string_view keys[] = {"b", "c", "a"};
  EXPECT_EQ(find_ledger_tx(keys, value), "0x" + std::string(64, 'e'));
  EXPECT_EQ(find_ledger_tx(keys, nlohmann::json::array()), std::nullopt);
}

}  // namespace
}  // namespace proof_format
