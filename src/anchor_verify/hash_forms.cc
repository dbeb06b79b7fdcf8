/*
 * Puts hashes in their stored form on top of proof_format::hash_digits: a transaction reference
 * gains a "0x" prefix or fails with kNotATransactionHash, while a digest stays as bare digits or
 * becomes nothing.
 */
#include "anchor_verify/hash_forms.h"

#include "anchor_verify/anchor_format.h"
#include "proof_format/src/sign/text.h"

namespace zd::anchor {

Result<std::string> normalize_tx_hash(std::string_view reference) {
  auto digits = proof_format::hash_digits(reference);
  if (!digits) return fail(std::string(kNotATransactionHash));
  return "0x" + *digits;
}

std::optional<std::string> normalize_digest(std::string_view text) { return proof_format::hash_digits(text); }

}  // namespace zd::anchor
