#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "proof_format/src/lib/proof_error.h"
#include "proof_format/src/lib/streams.h"

namespace proof_format {

struct Opened {
  nlohmann::json meta;   // canonical, v 2
  nlohmann::json inner;  // chunk 0 as parsed
  std::string media_sha256;
  std::uint64_t media_len = 0;
};

// Reads and checks a whole proof file: header, canonical meta, geometry, every chunk's nonce, length and
// authentication, nothing after the last chunk, and the media digest. Each media chunk goes to `sink` (when
// given) once it has authenticated; what a sink received stays provisional until the read succeeds. The
// unlock key's bytes are used exactly as given. A file whose key derivation asks for more than `max_iterations`
// rounds fails before any is run.
std::expected<Opened, ProofError> read_proof(ByteSource& source, std::string_view unlock_key, MediaSink* sink,
                                             std::uint64_t max_iterations = UINT32_MAX);

}  // namespace proof_format
