/*
 * Builds a ComparisonResult for one suspect against an asset's decrypted preview copy. The copy is
 * hashed and checked against the asset's recorded digest and size, and the suspect is hashed
 * through its open descriptor. The byte-level search for a first difference runs only on a
 * mismatch, and both files get a player URL. Every step's failure returns its error at once, with
 * no partial result.
 */
#include "compare/compare_files.h"

#include <utility>

#include "base/ascii.h"
#include "compare/first_difference.h"
#include "original/preview.h"
#include "playback/player.h"
#include "seal/seal_format.h"
#include "util/file_digest.h"

namespace zd {

Result<ComparisonResult> compare_files(KeyStore& store, const std::filesystem::path& root, const archive::Asset& asset,
                                       SuspectFile suspect, std::string suspect_name,
                                       const proof_format::KeyDerivation& derivation) {
  const auto preview = original::ensure_original_preview(store, root, asset, derivation);
  if (!preview) return fail(preview.error());
  const auto original = sha256_file(*preview);
  if (!original) return fail(original.error());

  ComparisonResult result;
  // Lowercased before every comparison below, so the record's letter case does not decide the
  // match.
  result.expected = ascii_lower(asset.sha256);
  result.original_ok = original->sha256_hex == result.expected && original->byte_count == asset.byte_size;
  const auto actual = sha256_descriptor(suspect.file.get());
  if (!actual) return fail(actual.error());
  result.actual = actual->sha256_hex;
  result.actual_size = actual->byte_count;
  result.expected_size = asset.byte_size;

  // All three must hold: the suspect's digest and size equal the record, and the copy still
  // matches it. A suspect identical to a damaged copy is therefore no match.
  result.match = result.actual == result.expected && result.original_ok && result.actual_size == asset.byte_size;
  if (!result.match) {
    // The suspect is compared with the copy, not the record, so with a bad copy but identical
    // files this answers none.
    auto first_diff = first_difference(*preview, suspect.file.get());
    if (!first_diff) return fail(first_diff.error());
    result.first_diff = *first_diff;
  }

  if (result.original_ok) {
    result.original_sha256 = asset.sha256;
  } else {
    // Hashed once more: the copy may have changed since the first pass.
    const auto again = sha256_file(*preview);
    if (!again) return fail(again.error());
    result.original_sha256 = again->sha256_hex;
  }

  auto original_preview = player_url(*preview, asset.media_kind);
  if (!original_preview) return fail(original_preview.error());
  auto suspect_preview = player_url(suspect.path, asset.media_kind);
  if (!suspect_preview) return fail(suspect_preview.error());
  result.original_preview = std::move(*original_preview);
  result.suspect_preview = std::move(*suspect_preview);

  result.filename = asset.filename;
  result.suspect_name = std::move(suspect_name);
  result.media_kind = asset.media_kind;
  result.mime_type = asset.mime_type;
  result.sealed_at = asset.sealed_at;
  result.seal_status = asset.seal_status;
  result.note = seal::kSealNote;
  return result;
}

}  // namespace zd
