/*
 * Builds the three report rows for a proof file's meta JSON, each judged on its own so one problem
 * does not hide another. The File row compares the signed media digest with the meta's recorded
 * sha256. The Signature row rebuilds the manifest as signed and recomputes its canonical hash. It
 * then recovers the signer from that hash's EIP-191 digest and compares the signer's address with
 * the manifest owner. The Public record row looks for a transaction hash under kLedgerKeys, in the
 * proof record first and then in the meta. Missing members and wrong JSON types read as absent or
 * empty.
 */
#include "proof_format/src/sign/verify_report.h"

#include "base/hex.h"
#include "base/utf8.h"
#include "proof_format/src/sign/keccak.h"
#include "proof_format/src/sign/manifest.h"
#include "proof_format/src/sign/signature.h"
#include "proof_format/src/sign/text.h"

namespace proof_format {
namespace {

// A shared empty object lets manifest_of return a reference even when there is no manifest; it
// lives for the whole process.
const nlohmann::json& empty_object() {
  static const nlohmann::json empty = nlohmann::json::object();
  return empty;
}

// The member `key` of an object; nullptr when `value` is not an object or has no such member.
const nlohmann::json* member(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

std::string_view text_or_empty(const nlohmann::json* value) {
  // Anything but a JSON string reads as empty, so numbers and nulls compare like missing text.
  return value != nullptr && value->is_string() ? std::string_view(value->get_ref<const std::string&>()) : "";
}

// The proof record is the meta's proof member when that is an object.
const nlohmann::json* proof_record(const nlohmann::json& meta) {
  const nlohmann::json* record = member(meta, "proof");
  return record != nullptr && record->is_object() ? record : nullptr;
}

const nlohmann::json& manifest_of(const nlohmann::json& record) {
  const nlohmann::json* manifest = member(record, "manifest");
  return manifest != nullptr && manifest->is_object() ? *manifest : empty_object();
}

CheckRow file_row(const nlohmann::json& meta, const nlohmann::json* record, std::optional<std::string_view> failure) {
  // A failure text from the file check takes the row, and nothing is compared.
  if (failure) return {"File", "failed", std::string(*failure)};
  if (record != nullptr) {
    const nlohmann::json* signed_digest = member(manifest_of(*record), "media_sha256");
    const nlohmann::json* media = member(meta, "media");
    // Only the signed digest is lowercased, while the meta's sha256 is compared as it stands. With
    // no string media_sha256 in the manifest, the row is confirmed without a comparison.
    if (signed_digest != nullptr && signed_digest->is_string() &&
        ascii_lower(signed_digest->get_ref<const std::string&>()) !=
            text_or_empty(media != nullptr ? member(*media, "sha256") : nullptr)) {
      return {"File", "failed", "Decrypted media does not match the signed manifest."};
    }
  }
  return {"File", "confirmed", "Decrypted media matches the fingerprint recorded in this package."};
}

// The manifest as it was signed: the known members only, with the defaults older signers left implicit.
nlohmann::json rebuild_manifest(const nlohmann::json& embedded) {
  nlohmann::json rebuilt = nlohmann::json::object();
  // Only these eight keys are carried over and null counts as absent, so members added to the
  // embedded manifest after signing do not change the hash.
  for (const char* key :
       {"captured_at", "device_key_class", "lower_bound", "media_len", "media_sha256", "mime", "owner_address", "v"}) {
    const nlohmann::json* value = member(embedded, key);
    if (value != nullptr && !value->is_null()) rebuilt[key] = *value;
  }
  // A manifest lacking device_key_class or v is hashed with "software" and 1; an explicit value is
  // kept as it is.
  if (!rebuilt.contains("device_key_class")) rebuilt["device_key_class"] = "software";
  if (!rebuilt.contains("v")) rebuilt["v"] = 1;
  return rebuilt;
}

CheckRow signature_row(const nlohmann::json* record) {
  if (record == nullptr) return {"Signature", "absent", "This package has no owner signature."};
  const auto failed = [](std::string detail) { return CheckRow{"Signature", "failed", std::move(detail)}; };
  const nlohmann::json& embedded = manifest_of(*record);
  const nlohmann::json rebuilt = rebuild_manifest(embedded);
  // device_key_class and v always exist after the rebuild and lower_bound is optional, so only
  // these five are required.
  for (const char* key : {"captured_at", "media_len", "media_sha256", "mime", "owner_address"}) {
    if (!rebuilt.contains(key)) return failed("Proof record is missing a manifest field.");
  }
  // A rebuilt manifest that canonical_json refuses, such as one with a fractional number, fails
  // with that text.
  const auto hash = manifest_hash(rebuilt);
  if (!hash) return failed(hash.error());
  // The recorded hash is trimmed, stripped of any number of "0x" and lowercased, then compared
  // exactly. An absent or non-string value becomes empty and fails.
  const std::string recorded_hash =
      ascii_lower(strip_leading_0x(zd::trim_unicode_space(text_or_empty(member(*record, "manifest_hash")))));
  if (recorded_hash != zd::to_hex(*hash)) {
    return failed("Canonical manifest hash does not match the embedded manifest hash.");
  }

  constexpr std::string_view kUncheckable = "Owner signature could not be checked.";
  const std::string_view signature_text =
      strip_leading_0x(zd::trim_unicode_space(text_or_empty(member(*record, "owner_signature"))));
  // An odd digit count, a non-hex character or any length other than 65 bytes ends as uncheckable.
  const auto signature_bytes = zd::hex_decode(signature_text);
  if (!signature_bytes || signature_bytes->size() != RecoverableSignature().size()) {
    return failed(std::string(kUncheckable));
  }
  RecoverableSignature signature{};
  std::ranges::copy(*signature_bytes, signature.begin());
  // At this point the recomputed hash equals the recorded one. Recovery returns nothing for a
  // recovery id above 3, a zero r or s, or a high s.
  const auto public_key = recover_public_key(eip191_digest(*hash), signature);
  if (!public_key) return failed(std::string(kUncheckable));

  const std::string address = public_key_address(*public_key);
  const std::string owner = ascii_lower(zd::trim_unicode_space(text_or_empty(member(embedded, "owner_address"))));
  // The owner is trimmed and lowercased, and both sides lose any "0x", so an owner written without
  // the prefix or in capitals still matches.
  if (strip_leading_0x(address) != strip_leading_0x(owner)) {
    return failed("Owner signature does not recover to the manifest owner address.");
  }
  return {"Signature", "confirmed", "Signature recovers to " + address + "."};
}

// A ledger value that claims something: anything but null and a text that is empty once trimmed.
bool claims_ledger_entry(const nlohmann::json& value) {
  // Keys are tried in kLedgerKeys order, and the first non-null, non-blank value makes a claim;
  // anchorReference 42 claims, tx_hash "  " does not.
  for (const std::string_view key : kLedgerKeys) {
    const nlohmann::json* entry = member(value, key);
    if (entry == nullptr || entry->is_null()) continue;
    if (!entry->is_string() || !zd::trim_unicode_space(entry->get_ref<const std::string&>()).empty()) return true;
  }
  return false;
}

CheckRow public_record_row(const nlohmann::json& meta, const nlohmann::json* record) {
  // The record's keys are searched before the meta's, and within each source the first key in
  // kLedgerKeys order holding a real hash wins.
  auto tx = record != nullptr ? find_ledger_tx(kLedgerKeys, *record) : std::nullopt;
  if (!tx) tx = find_ledger_tx(kLedgerKeys, meta);
  if (tx) {
    return {"Public record", "pending",
            "This package names Polygon transaction " + *tx + ". Confirmation is checked separately."};
  }
  // With no usable hash, any non-blank ledger value, or a sealStatus containing lowercase
  // "anchor", still marks a claim; the search is case-sensitive.
  const bool claims_anchor = (record != nullptr && claims_ledger_entry(*record)) || claims_ledger_entry(meta) ||
                             text_or_empty(member(meta, "sealStatus")).find("anchor") != std::string_view::npos;
  if (claims_anchor) {
    return {"Public record", "unverified",
            "This package claims a Polygon anchor or ledger transaction. The named hash is not a transaction."};
  }
  return {"Public record", "absent", "This package has no ledger transaction hash."};
}

}  // namespace

std::array<CheckRow, 3> verify_report(const nlohmann::json& meta, std::optional<std::string_view> failure) {
  // A proof member that is not an object counts as no record, so the Signature row is absent
  // rather than failed.
  const nlohmann::json* record = proof_record(meta);
  return {file_row(meta, record, failure), signature_row(record), public_record_row(meta, record)};
}

std::optional<std::string> find_ledger_tx(std::span<const std::string_view> keys, const nlohmann::json& value) {
  for (const std::string_view key : keys) {
    const nlohmann::json* entry = member(value, key);
    if (entry == nullptr || !entry->is_string()) continue;
    // hash_digits trims, lowercases and strips one "0x", so " 0XAB…" with 64 digits comes back as
    // "0xab…"; a 63-digit value is skipped and the next key tried.
    if (auto digits = hash_digits(entry->get_ref<const std::string&>())) return "0x" + *digits;
  }
  return std::nullopt;
}

}  // namespace proof_format
