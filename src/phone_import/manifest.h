#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd {

inline constexpr std::string_view kNotATransferText = "This is not a DizudaviZez phone transfer.";

// One proof file a transfer lists.
struct ManifestFile {
  std::string name;                   // its name in the transfer folder, checked at import
  std::optional<std::uint64_t> size;  // kept, never used
  std::string fingerprint;            // SHA-256 of the media inside, as written

  bool operator==(const ManifestFile&) const = default;
};

// The transfer file.
struct Manifest {
  std::uint32_t version = 0;
  std::string key;  // the unlock key of every listed proof file
  std::vector<ManifestFile> files;
};

// One JSON object with only white space after it; unknown keys are skipped, a key given twice, a missing or
// ill-typed value, or an array in place of an object answer kNotATransferText. The values are not checked.
Result<Manifest> parse_manifest(std::string_view text);

}  // namespace zd
