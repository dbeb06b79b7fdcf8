#pragma once

#include <filesystem>

#include "archive/records.h"
#include "base/result.h"
#include "keys/key_store.h"
#include "proof_format/src/lib/reader.h"

namespace zd::original {

// Turns a legacy plain copy (media/<filename> in the package folder) into original.qvrproof + original.key: true
// when a new encrypted original was made, false when there was nothing to do or only a redundant plain copy was
// removed. A plain copy is a regular file in the package's own media folder, both reached without following a link
// or entering a mount (a link or a mount there is left and answered with archive::kArchiveFolderAlteredText); it is
// removed only when its digest equals the seal's and an encrypted pair for it has been read back and checked. On an
// error the asset leaves the checked originals, so that every listing tries it again; a pair whose check was stopped
// is such an error, and one asking more key-derivation rounds than `derivation` allows fails its check. The caller
// holds ORIGINAL_LOCK.
Result<bool> migrate_plain_original(
    KeyStore& store, const std::filesystem::path& root, const archive::Asset& asset,
    const proof_format::KeyDerivation& derivation = {.max_iterations = proof_format::kMaxUnwatchedIterations});

// The listing's migration: every asset of `snapshot` in order that the checked originals do not name yet, each package
// folder taken from the snapshot, under ORIGINAL_LOCK held once for all of them; an asset left with no plain copy
// joins the checked originals. An asset that cannot be migrated keeps its files and stops nothing. Pairs are checked
// as in migrate_plain_original.
void migrate_listed_originals(
    KeyStore& store, const std::filesystem::path& root, const archive::ArchiveIndex& snapshot,
    const proof_format::KeyDerivation& derivation = {.max_iterations = proof_format::kMaxUnwatchedIterations});

}  // namespace zd::original
