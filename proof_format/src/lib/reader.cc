/*
 * Reads a proof file from a ByteSource in one forward pass. read_proof_meta checks the header and
 * the canonical JSON meta. read_proof_after_meta then derives the key, opens chunk 0's inner meta,
 * and opens each media chunk in order, hashing the plain bytes and passing them to the optional
 * sink. It finally requires the source to end and the digest to match the meta. read_proof runs
 * the two steps in sequence.
 */
#include "proof_format/src/lib/reader.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/hex.h"
#include "base/json_parse.h"
#include "proof_format/src/lib/canonical_json.h"
#include "proof_format/src/lib/crypto.h"
#include "proof_format/src/lib/hash_pipeline.h"
#include "proof_format/src/lib/json_parse.h"
#include "proof_format/src/lib/layout.h"
#include "proof_format/src/lib/meta.h"

namespace proof_format {
namespace {


using ReadResult = std::expected<void, ProofError>;

// Fills `buffer`, or fails with `short_detail` when the source ends first.
ReadResult read_or(ByteSource& source, std::span<std::uint8_t> buffer, std::string_view short_detail) {
  // read_exactly reports how many bytes it got. A short count means the source ended early, which
  // is a malformed file rather than an I/O failure.
  auto got = read_exactly(source, buffer);
  if (!got) return std::unexpected(ProofError::io(got.error()));
  if (*got < buffer.size()) return std::unexpected(ProofError::malformed(std::string(short_detail)));
  return {};
}

std::expected<RecordHead, ProofError> read_record_head(ByteSource& source, std::uint64_t index) {
  RecordHeadBytes bytes{};
  if (auto got = read_or(source, bytes, "truncated"); !got) return std::unexpected(got.error());
  RecordHead head = decode_record_head(bytes);
  // Record i must carry the counter nonce for i: chunk 0 has nonce 0 and media chunk 3 has nonce
  // 3. A record out of place is therefore rejected before any decryption.
  if (head.nonce != chunk_nonce(index)) {
    return std::unexpected(ProofError::malformed("nonce does not match the counter"));
  }
  return head;
}

}  // namespace

std::expected<ProofMeta, ProofError> read_proof_meta(ByteSource& source, std::size_t max_meta_bytes) {
  using Failure = std::unexpected<ProofError>;
  Header header{};
  if (auto got = read_or(source, header, "missing QVRPROOF header"); !got) return Failure(got.error());
  const HeaderFields header_fields = decode_header(header);
  if (!std::ranges::equal(header_fields.magic, kMagic)) {
    return Failure(ProofError::malformed("missing QVRPROOF header"));
  }
  if (header_fields.version != kFormatVersion) return Failure(ProofError::malformed("unsupported version"));
  // The length is checked against the smaller of the fixed cap and the caller's cap before the
  // buffer below is sized from it.
  if (header_fields.meta_len > std::min<std::size_t>(kMaxMetaBytes, max_meta_bytes)) {
    return Failure(ProofError::malformed("header too large"));
  }

  ProofMeta read;
  read.bytes.resize(header_fields.meta_len);
  if (auto got = read_or(source, read.bytes, "header truncated"); !got) return Failure(got.error());
  // The number of JSON values is bounded before the parser builds them.
  if (zd::holds_more_values_than(std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()),
                                 kMaxMetaValues)) {
    return Failure(ProofError::malformed("header too large"));
  }
  auto meta = parse_json(read.bytes);
  if (!meta) return Failure(ProofError::malformed("meta is not JSON"));
  // Re-encoding canonically and comparing byte for byte rejects any other spelling of the same
  // JSON, such as added spaces or reordered keys. This means the digest taken later covers one
  // exact text.
  const auto canonical = canonical_json(*meta);
  if (!canonical) return Failure(ProofError::malformed(canonical.error()));
  if (!std::ranges::equal(*canonical, read.bytes,
                          [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
    return Failure(ProofError::malformed("meta is not canonical v2"));
  }
  auto fields = read_meta_fields(*meta);
  if (!fields) return Failure(ProofError::malformed(fields.error()));
  read.meta = std::move(*meta);
  read.fields = std::move(*fields);
  return read;
}

std::expected<Opened, ProofError> read_proof(ByteSource& source, std::string_view unlock_key, MediaSink* sink,
                                             const KeyDerivation& derivation) {
  auto meta = read_proof_meta(source);
  if (!meta) return std::unexpected(std::move(meta.error()));
  return read_proof_after_meta(source, std::move(*meta), unlock_key, sink, derivation);
}

std::expected<Opened, ProofError> read_proof_after_meta(ByteSource& source, ProofMeta read_meta,
                                                        std::string_view unlock_key, MediaSink* sink,
                                                        const KeyDerivation& derivation) {
  using Failure = std::unexpected<ProofError>;

  const std::vector<std::uint8_t>& meta_bytes = read_meta.bytes;
  const MetaFields& meta_fields = read_meta.fields;
  const std::uint64_t chunks = meta_fields.chunks;
  const std::uint64_t media_len = meta_fields.media_len;
  const std::uint64_t plain_chunk_bytes = meta_fields.plain_chunk_bytes;

  // The round count is checked before any derivation work is spent on it.
  if (meta_fields.iterations > derivation.max_iterations) {
    return Failure(ProofError::too_costly(meta_fields.iterations, derivation.max_iterations));
  }
  // An error from the derivation is reported as an I/O failure. A key that did not come back means
  // the progress callback stopped the derivation.
  const auto key = derive_key_in_steps(unlock_key, meta_fields.salt, meta_fields.iterations, derivation.progress);
  if (!key) return Failure(ProofError::io(key.error()));
  if (!*key) return Failure(ProofError::stopped());
  // Every chunk's associated data carries this digest of the meta bytes, so a changed meta fails
  // authentication from chunk 0 onward.
  const Sha256Digest meta_digest = sha256(meta_bytes);
  ChunkCipher cipher(**key);
  const auto aad_for = [&](std::uint64_t index, ChunkKind kind, std::uint64_t offset, std::uint32_t length) {
    return chunk_aad(static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(chunks), kind, offset, length,
                     meta_digest);
  };

  auto inner_head = read_record_head(source, 0);
  if (!inner_head) return Failure(inner_head.error());
  // The inner length is bounded before its buffer is allocated, and the chunk is then decrypted in
  // place.
  if (inner_head->length > kMaxInnerMetaBytes) return Failure(ProofError::malformed("inner meta too large"));
  std::vector<std::uint8_t> inner_bytes(inner_head->length);
  if (auto got = read_or(source, inner_bytes, "truncated"); !got) return Failure(got.error());
  // Chunk 0 is the first thing the derived key opens, so a failure here is reported as a wrong
  // key. A later chunk that fails is reported as an integrity error.
  if (!cipher.open(inner_head->nonce, aad_for(0, ChunkKind::InnerMeta, 0, inner_head->length), inner_bytes,
                   inner_head->tag, inner_bytes.data())) {
    return Failure(ProofError::wrong_key());
  }
  auto inner = parse_json(inner_bytes);
  if (!inner) return Failure(ProofError::malformed("inner meta"));

  // The buffers hold the largest chunk, min(p, media_len). For empty media this is 0, and the loop
  // does not run because chunks is 1.
  HashPipeline media_digest(std::min(plain_chunk_bytes, media_len), kPipelineDepth);
  for (std::uint64_t index = 1; index < chunks; ++index) {
    auto head = read_record_head(source, index);
    if (!head) return Failure(head.error());
    const MediaChunk chunk = media_chunk(index, media_len, plain_chunk_bytes);
    // The stored length must match the geometry. With 3'000'000 bytes of media at 1 MiB, chunk 3
    // must be 902'848 bytes.
    if (head->length != chunk.length) return Failure(ProofError::malformed("chunk length"));
    const auto bytes = media_digest.next_buffer().first(head->length);
    if (auto got = read_or(source, bytes, "truncated"); !got) return Failure(got.error());
    if (!cipher.open(head->nonce, aad_for(index, ChunkKind::Media, chunk.offset, head->length), bytes, head->tag,
                     bytes.data())) {
      return Failure(ProofError::integrity("chunk " + std::to_string(index)));
    }
    media_digest.hash(bytes.size());
    // The sink gets only chunks that authenticated. It may still receive all of them before the
    // digest check at the end fails.
    if (sink != nullptr) {
      if (auto written = sink->write(bytes); !written) return Failure(ProofError::io(written.error()));
    }
  }

  // One more byte is requested. Getting 0 bytes means the source ended right after the last chunk.
  std::uint8_t extra = 0;
  auto got_extra = read_exactly(source, std::span(&extra, 1));
  if (!got_extra) return Failure(ProofError::io(got_extra.error()));
  if (*got_extra != 0) return Failure(ProofError::malformed("trailing bytes"));

  std::string digest = zd::to_hex(media_digest.finish());
  // An absent media_sha256 never equals the digest, so it fails here. A present one must match the
  // lowercase hex exactly.
  if (meta_fields.media_sha256 != digest) return Failure(ProofError::integrity("media digest"));
  return Opened{
      .meta = std::move(read_meta.meta), .inner = std::move(*inner), .media_sha256 = std::move(digest), .media_len = media_len};
}

}  // namespace proof_format
