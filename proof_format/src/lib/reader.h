#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "proof_format/src/lib/crypto.h"
#include "proof_format/src/lib/format.h"
#include "proof_format/src/lib/meta.h"
#include "proof_format/src/lib/proof_error.h"
#include "proof_format/src/lib/streams.h"

namespace proof_format {

struct Opened {
  nlohmann::json meta;   // canonical, v 2
  nlohmann::json inner;  // chunk 0 as parsed
  std::string media_sha256;
  std::uint64_t media_len = 0;
};

// The most rounds a read accepts where no page shows its progress (moves, migrations, imports): 100 times what
// the writer uses, some 5 s of derivation.
inline constexpr std::uint64_t kMaxUnwatchedIterations = 100 * std::uint64_t{kDefaultIterations};

// The most values (arrays, objects and scalars together) a meta holds: the writer's take some twenty, and a signed
// proof record a dozen more. A meta of more is refused before it is parsed, as "header too large": 8 MiB of small
// values would be a document of hundreds of megabytes.
inline constexpr std::size_t kMaxMetaValues = 1024;

// The head of a proof file as it stands in the clear: the meta's bytes, the meta and the fields a reader takes from
// it (the media's length and SHA-256 among them).
struct ProofMeta {
  std::vector<std::uint8_t> bytes;
  nlohmann::json meta;
  MetaFields fields;
};

// Reads and checks the header and the canonical meta, and nothing after them: what a proof file says it holds,
// without its key, and so without any check that the media is that. A meta longer than `max_meta_bytes` (for a
// reader that knows what the files it reads hold) is refused as one past kMaxMetaBytes is, unread.
std::expected<ProofMeta, ProofError> read_proof_meta(ByteSource& source, std::size_t max_meta_bytes = kMaxMetaBytes);

// How far a read may go in deriving the file's key, and who hears of it meanwhile.
struct KeyDerivation {
  // A file asking for more rounds fails before any is run.
  std::uint64_t max_iterations = UINT32_MAX;
  // Told after each step of a long derivation; answering false stops the read.
  DerivationProgress progress{};
};

// Reads and checks a whole proof file: header, canonical meta, geometry, every chunk's nonce, length and
// authentication, nothing after the last chunk, and the media digest. Each media chunk goes to `sink` (when
// given) once it has authenticated; what a sink received stays provisional until the read succeeds. The
// unlock key's bytes are used exactly as given.
std::expected<Opened, ProofError> read_proof(ByteSource& source, std::string_view unlock_key, MediaSink* sink,
                                             const KeyDerivation& derivation = {});

// The same read once the header and meta are read (read_proof_meta), from the record of chunk 0 on: for a caller
// that needs the meta whatever the rest of the file holds, which is then read once.
std::expected<Opened, ProofError> read_proof_after_meta(ByteSource& source, ProofMeta meta, std::string_view unlock_key,
                                                        MediaSink* sink, const KeyDerivation& derivation = {});

}  // namespace proof_format
