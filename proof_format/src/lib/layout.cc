/*
 * Lays out the fixed-size pieces of a proof file byte by byte: the header, each record's head,
 * each chunk's nonce and associated data, and the geometry that splits media into chunk records.
 * One helper writes every integer big-endian and its mirror reads it back, so each encoder and
 * decoder pair up field for field at offsets fixed by the field sizes.
 */
#include "proof_format/src/lib/layout.h"

#include <algorithm>

namespace proof_format {
namespace {

// Most significant byte first: a u32 of 0x01020304 becomes 01 02 03 04. Writes exactly sizeof(T)
// bytes at `out`.
template <class T>
void put_big_endian(std::uint8_t* out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out[sizeof(T) - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

template <class T>
T get_big_endian(const std::uint8_t* in) {
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>((value << 8) | in[i]);
  return value;
}

}  // namespace

Header encode_header(std::uint32_t meta_len) {
  Header header{};
  std::copy(kMagic.begin(), kMagic.end(), header.begin());
  // The version follows the 8 magic bytes and the meta length follows the version, which makes the
  // header 14 bytes.
  put_big_endian(header.data() + 8, kFormatVersion);
  put_big_endian(header.data() + 10, meta_len);
  return header;
}

HeaderFields decode_header(const Header& header) {
  return {.magic = std::span<const std::uint8_t, 8>(header.data(), 8),
          .version = get_big_endian<std::uint16_t>(header.data() + 8),
          .meta_len = get_big_endian<std::uint32_t>(header.data() + 10)};
}

RecordHeadBytes encode_record_head(const RecordHead& head) {
  RecordHeadBytes bytes{};
  put_big_endian(bytes.data(), head.length);
  std::copy(head.nonce.begin(), head.nonce.end(), bytes.begin() + 4);
  std::copy(head.tag.begin(), head.tag.end(), bytes.begin() + 4 + kNonceBytes);
  return bytes;
}

RecordHead decode_record_head(const RecordHeadBytes& bytes) {
  RecordHead head{};
  head.length = get_big_endian<std::uint32_t>(bytes.data());
  std::copy_n(bytes.begin() + 4, kNonceBytes, head.nonce.begin());
  std::copy_n(bytes.begin() + 4 + kNonceBytes, kTagBytes, head.tag.begin());
  return head;
}

// The ceiling is taken as (n - 1) / p + 1, so no n + p - 1 can overflow. For example, 3'000'000
// bytes at 1'048'576 gives 2 + 1 = 3 media chunks, and chunk 0 makes 4. A media count of
// UINT64_MAX would wrap to 0 when chunk 0 is added, so that case gives nothing.
std::optional<std::uint64_t> chunk_count(std::uint64_t media_len, std::uint64_t plain_chunk_bytes) {
  if (media_len == 0) return 1;
  const std::uint64_t media_chunks = (media_len - 1) / plain_chunk_bytes + 1;
  if (media_chunks == UINT64_MAX) return std::nullopt;
  return media_chunks + 1;
}

// `index` must run from 1 to count - 1 so that `offset` stays inside the media. Index 3 of
// 3'000'000 bytes at 1 MiB starts at 2'097'152 and takes the 902'848 bytes that are left.
MediaChunk media_chunk(std::uint64_t index, std::uint64_t media_len, std::uint64_t plain_chunk_bytes) {
  const std::uint64_t offset = (index - 1) * plain_chunk_bytes;
  return {.offset = offset, .length = std::min(plain_chunk_bytes, media_len - offset)};
}

Nonce chunk_nonce(std::uint64_t index) {
  Nonce nonce{};
  put_big_endian(nonce.data() + 4, index);
  return nonce;
}

// Fields sit at offsets 0, 8, 10, 14, 18, 19, 27 and 31, and the 32-byte meta digest ends the data
// at 63 bytes.
ChunkAad chunk_aad(std::uint32_t index, std::uint32_t count, ChunkKind kind, std::uint64_t offset, std::uint32_t length,
                   const Sha256Digest& meta_digest) {
  ChunkAad aad{};
  std::copy(kMagic.begin(), kMagic.end(), aad.begin());
  put_big_endian(aad.data() + 8, kFormatVersion);
  put_big_endian(aad.data() + 10, index);
  put_big_endian(aad.data() + 14, count);
  aad[18] = static_cast<std::uint8_t>(kind);
  put_big_endian(aad.data() + 19, offset);
  put_big_endian(aad.data() + 27, length);
  std::copy(meta_digest.begin(), meta_digest.end(), aad.begin() + 31);
  return aad;
}

}  // namespace proof_format
