#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zd {

// Whether a suspect file is the sealed original, answered to the pages as one object in this key order.
struct ComparisonResult {
  bool match = false;
  std::string expected;         // the recorded digest, lowercase
  std::string actual;           // the suspect's digest
  bool original_ok = false;     // the decrypted original still matches its seal
  std::string original_sha256;  // the recorded digest as written when original_ok, else the original's own
  std::uint64_t expected_size = 0;
  std::uint64_t actual_size = 0;
  std::optional<std::uint64_t> first_diff;
  std::string original_preview;  // player URLs
  std::string suspect_preview;
  std::string filename;
  std::string suspect_name;
  std::string media_kind;
  std::string mime_type;
  std::string sealed_at;
  std::string seal_status;
  std::string note;
};

std::string comparison_result_json(const ComparisonResult& result);

}  // namespace zd
