#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>

#include "base/json_parse.h"

namespace proof_format {

// Deeper nesting than any proof file needs; it keeps every later recursive walk of a parsed value (encoding,
// copying, printing) far from the end of a thread's stack.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses one JSON text from a file. Nothing when it is not JSON or nests deeper than kMaxJsonDepth.
inline std::optional<nlohmann::json> parse_json(std::span<const std::uint8_t> text) {
  return zd::parse_json(text, kMaxJsonDepth);
}

}  // namespace proof_format
