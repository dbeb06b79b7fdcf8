/*
 * Builds version-1 proof manifests, hashes them and signs them into proof records. build_manifest
 * trims its inputs, lowercases the digest and owner address, and cuts the seal time to whole
 * seconds. sign_manifest only accepts a manifest whose owner_address equals the signing key's
 * address exactly. manifest_hash is the step both signing and later checking share: SHA-256 of the
 * canonical JSON, whose EIP-191 digest is what gets signed.
 */
#include "proof_format/src/sign/manifest.h"

#include <algorithm>
#include <string>

#include "base/hex.h"
#include "base/utf8.h"
#include "proof_format/src/lib/canonical_json.h"
#include "proof_format/src/lib/crypto.h"
#include "proof_format/src/sign/keccak.h"
#include "proof_format/src/sign/signature.h"
#include "proof_format/src/sign/text.h"

namespace proof_format {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// YYYY-MM-DDTHH:MM:SS, then nothing or "." and digits, then Z. Digits are not range-checked.
bool is_utc_time(std::string_view time) {
  // The shortest valid time is 20 characters, 19 for date and time plus Z; for
  // "2024-05-01T10:20:30.123Z" (24 characters) the fraction view below covers positions 19 to 22,
  // ".123".
  if (time.size() < 20 || !time.ends_with('Z')) return false;
  for (std::size_t i = 0; i < 19; ++i) {
    // Positions 4 and 7 must be '-', 10 must be 'T' and 13 and 16 must be ':'; '0' marks every
    // other position of the first 19 as one that needs a digit.
    const char expected = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '0';
    if (expected == '0' ? !is_digit(time[i]) : time[i] != expected) return false;
  }
  const std::string_view fraction = time.substr(19, time.size() - 20);
  // The fraction is either empty or a dot and at least one digit, so "...30.Z" is refused.
  return fraction.empty() ||
         (fraction.size() >= 2 && fraction.front() == '.' && std::ranges::all_of(fraction.substr(1), is_digit));
}

}  // namespace

Result<ProofManifest> build_manifest(std::string_view seal_time, std::uint64_t media_len, std::string_view media_sha256,
                                     std::string_view mime, std::string_view owner_address) {
  // The digest is checked before the time, so input bad in both reports the digest. Capitals and
  // surrounding white space are accepted and the digest is stored lowercase.
  const std::string digest = ascii_lower(zd::trim_unicode_space(media_sha256));
  if (digest.size() != 64 || !is_lower_hex(digest)) return fail("The media digest is not SHA-256.");
  const std::string_view time = zd::trim_unicode_space(seal_time);
  if (!is_utc_time(time)) return fail("The seal time " + std::string(time) + " is not a UTC time.");
  // Whole seconds: a fraction is dropped, never rounded.
  const std::string captured_at = std::string(time.substr(0, 19)) + "Z";
  // mime is stored as given, case included, and owner_address is only trimmed and lowercased here;
  // sign_manifest is what ties it to a key.
  return ProofManifest{
      {"captured_at", captured_at},
      {"device_key_class", "desktop-keychain"},
      {"media_len", media_len},
      {"media_sha256", digest},
      {"mime", mime},
      {"owner_address", ascii_lower(zd::trim_unicode_space(owner_address))},
      {"v", 1},
  };
}

Result<Sha256Digest> manifest_hash(const nlohmann::json& manifest) {
  const auto text = canonical_json(manifest);
  if (!text) return fail(text.error());
  // Hashes the canonical text's bytes; a manifest that canonical_json refuses, such as one holding
  // a fractional number, fails with that function's error text.
  return sha256({reinterpret_cast<const std::uint8_t*>(text->data()), text->size()});
}

Result<ProofRecord> sign_manifest(const SigningKeyBytes& key_bytes, const nlohmann::json& manifest) {
  const auto key = parse_signing_key(key_bytes);
  if (!key) return fail(key.error());
  const std::string address = public_key_address(key->public_key);
  // Anything but an object is treated as having no owner_address.
  const auto owner = manifest.is_object() ? manifest.find("owner_address") : manifest.end();
  // The comparison is exact and the key's address is lowercase, so an owner written with capital
  // hex digits is refused.
  if (owner == manifest.end() || !owner->is_string() || owner->get_ref<const std::string&>() != address) {
    return fail("The manifest owner does not match the signing key.");
  }
  const auto hash = manifest_hash(manifest);
  if (!hash) return fail(hash.error());
  // The key signs the EIP-191 digest of the 32-byte manifest hash, not the manifest text, so a
  // checker must first recompute the same canonical hash.
  const auto signature = sign_digest(*key, eip191_digest(*hash));
  if (!signature) return fail("The proof could not be signed.");
  // manifest_hash is bare lowercase hex, while owner_signature has "0x" before the 130 digits of
  // its 65 bytes.
  return ProofRecord{
      {"manifest", manifest},
      {"manifest_hash", zd::to_hex(*hash)},
      {"owner_signature", "0x" + zd::to_hex(*signature)},
      {"v", 1},
  };
}

}  // namespace proof_format
