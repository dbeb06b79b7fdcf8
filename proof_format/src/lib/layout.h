#pragma once

// Byte layout of a proof file: header, record heads, chunk geometry, nonces and associated data.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "proof_format/src/lib/format.h"

namespace proof_format {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Nonce = std::array<std::uint8_t, kNonceBytes>;
using Tag = std::array<std::uint8_t, kTagBytes>;
using ChunkAad = std::array<std::uint8_t, kAadBytes>;
using Header = std::array<std::uint8_t, kHeaderBytes>;
using RecordHeadBytes = std::array<std::uint8_t, kRecordHeadBytes>;

struct HeaderFields {
  std::span<const std::uint8_t, 8> magic;
  std::uint16_t version;
  std::uint32_t meta_len;
};

Header encode_header(std::uint32_t meta_len);
HeaderFields decode_header(const Header& header);

struct RecordHead {
  std::uint32_t length;
  Nonce nonce;
  Tag tag;
};

RecordHeadBytes encode_record_head(const RecordHead& head);
RecordHead decode_record_head(const RecordHeadBytes& bytes);

// Number of chunk records, chunk 0 included: 1 for empty media, else ceil(n / p) + 1; nothing when that
// does not fit 64 bits. `plain_chunk_bytes` must not be 0.
std::optional<std::uint64_t> chunk_count(std::uint64_t media_len, std::uint64_t plain_chunk_bytes);

struct MediaChunk {
  std::uint64_t offset;
  std::uint64_t length;
};

// Where media chunk `index` (from 1) sits in the media.
MediaChunk media_chunk(std::uint64_t index, std::uint64_t media_len, std::uint64_t plain_chunk_bytes);

// Four zero bytes, then the chunk index as u64.
Nonce chunk_nonce(std::uint64_t index);

ChunkAad chunk_aad(std::uint32_t index, std::uint32_t count, ChunkKind kind, std::uint64_t offset, std::uint32_t length,
                   const Sha256Digest& meta_digest);

}  // namespace proof_format
