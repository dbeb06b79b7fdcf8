#pragma once

#include <filesystem>
#include <string>

#include "archive/records.h"
#include "base/file_descriptor.h"
#include "base/result.h"
#include "compare/comparison_result.h"
#include "keys/key_store.h"
#include "proof_format/src/lib/reader.h"

namespace zd {

// The suspect file: its path, for its player URL, and the descriptor it was opened and checked by, which is what is read.
struct SuspectFile {
  const std::filesystem::path& path;
  const FileDescriptor& file;
};

// Compares the suspect with the asset's verified preview copy: both digests and sizes, the first differing byte when
// they are not the same file, and a player URL of each. Writes nothing but the preview copy; any failure answers its
// text alone.
Result<ComparisonResult> compare_files(KeyStore& store, const std::filesystem::path& root, const archive::Asset& asset,
                                       SuspectFile suspect, std::string suspect_name,
                                       const proof_format::KeyDerivation& derivation);

}  // namespace zd
