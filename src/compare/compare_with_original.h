#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "access/read_allow_list.h"
#include "base/result.h"
#include "compare/comparison_result.h"
#include "keys/key_store.h"
#include "proof_format/src/lib/reader.h"

namespace zd {

inline constexpr std::string_view kSuspectNotInArchiveText = "The suspect file is not in this Archive.";
inline constexpr std::string_view kChooseFileToCompareText = "Choose a file to compare.";
inline constexpr std::string_view kChooseFileText = "Choose a file.";

// The suspect, by precedence: another catalogued asset's verified original (a non-empty suspect_asset_id), else a file
// the user may read (a non-empty suspect_path, which must be a regular file); compared with the catalogued asset's
// original by compare_files. An empty text counts as none.
Result<ComparisonResult> compare_with_original(KeyStore& store, ReadAllowList& allow_list, std::string_view asset_id,
                                               const std::optional<std::string>& suspect_path,
                                               const std::optional<std::string>& suspect_asset_id,
                                               const proof_format::KeyDerivation& derivation);

}  // namespace zd
