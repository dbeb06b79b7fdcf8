#pragma once

// The meta object at the head of a proof file, and the inner meta of chunk 0.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace proof_format {

struct MetaFields {
  std::uint64_t plain_chunk_bytes = 0;
  std::uint64_t chunks = 0;
  std::uint64_t media_len = 0;
  std::vector<std::uint8_t> salt;
  std::uint32_t iterations = 0;
  // Absent when the meta's media.sha256 is not a text.
  std::optional<std::string> media_sha256;
};

// The meta the writer stores; `proof` is left out when absent and stored as given otherwise, null included.
nlohmann::json build_meta(const MetaFields& fields, std::string_view mime, const std::optional<nlohmann::json>& proof);

// The fields a reader needs from a canonical meta, checked in the reader's order; the check's detail text
// when one fails.
std::expected<MetaFields, std::string> read_meta_fields(const nlohmann::json& meta);

nlohmann::json build_inner_meta(std::string_view description, std::string_view download_name, std::string_view title);

}  // namespace proof_format
