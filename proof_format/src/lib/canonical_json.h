#pragma once

// Canonical JSON: one line of UTF-8 with object members sorted by their keys' bytes, integers only, no
// white space and a minimal set of escapes. The meta, the inner meta and every hashed manifest use it.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "proof_format/src/lib/result.h"

namespace proof_format {

inline constexpr std::string_view kNonIntegerText = "Canonical JSON only accepts integers.";

// The canonical text of `value`, or kNonIntegerText when a number anywhere in it is not an integer. Bytes of
// a text or key that are not UTF-8 are written as U+FFFD.
Result<std::string> canonical_json(const nlohmann::json& value);

}  // namespace proof_format
