/*
 * Pins the byte layout to fixed expected values: chunk counts and spans, the counter nonces, the
 * associated data of a first and a last chunk, and header and record-head round trips through
 * their encoders and decoders.
 */
#include "proof_format/src/lib/layout.h"

#include <gtest/gtest.h>

#include "base/hex.h"

namespace proof_format {
namespace {

TEST(ChunkGeometry, CountsAndSpans) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  EXPECT_EQ(chunk_count(0, kMiB), 1u);
  EXPECT_EQ(chunk_count(3 * kMiB, kMiB), 4u);      // full last chunk
  EXPECT_EQ(chunk_count(3 * kMiB + 1, kMiB), 5u);  // one byte more adds a chunk of length 1
  EXPECT_EQ(media_chunk(4, 3 * kMiB + 1, kMiB).length, 1u);
  EXPECT_EQ(chunk_count(1, 1), 2u);

  // 3'000'000 bytes leaves a short third chunk: 3'000'000 - 2 × 1'048'576 = 902'848.
  ASSERT_EQ(chunk_count(3'000'000, kMiB), 4u);
  const MediaChunk expected[] = {{0, 1'048'576}, {1'048'576, 1'048'576}, {2'097'152, 902'848}};
  for (std::uint64_t index = 1; index <= 3; ++index) {
    const MediaChunk chunk = media_chunk(index, 3'000'000, kMiB);
    EXPECT_EQ(chunk.offset, expected[index - 1].offset) << index;
    EXPECT_EQ(chunk.length, expected[index - 1].length) << index;
  }
}

TEST(ChunkGeometry, ACountBeyond64BitsIsNoCount) {
  // ceil((2^64 - 1) / 1) + 1 does not fit; it must not wrap round to 0.
  EXPECT_EQ(chunk_count(UINT64_MAX, 1), std::nullopt);
  // One byte less gives UINT64_MAX - 1 media chunks, so adding chunk 0 still fits at exactly
  // UINT64_MAX.
  EXPECT_EQ(chunk_count(UINT64_MAX - 1, 1), UINT64_MAX);
}

TEST(ChunkLayout, NoncesCountFromZero) {
  EXPECT_EQ(zd::to_hex(chunk_nonce(0)), "000000000000000000000000");
  EXPECT_EQ(zd::to_hex(chunk_nonce(1)), "000000000000000000000001");
  EXPECT_EQ(zd::to_hex(chunk_nonce(0x0102030405060708)), "000000000102030405060708");
}

// A digest of the bytes 0 to 31 makes the trailing 64 hex digits easy to check, while every other
// field is checked at its fixed position.
TEST(ChunkLayout, AssociatedDataBytes) {
  Sha256Digest meta_digest;
  for (std::size_t i = 0; i < meta_digest.size(); ++i) meta_digest[i] = static_cast<std::uint8_t>(i);
  const std::string digest_hex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

  // Chunk 0: kind 0, offset 0, the inner meta's length.
  EXPECT_EQ(zd::to_hex(chunk_aad(0, 4, ChunkKind::InnerMeta, 0, 57, meta_digest)),
            "51565250524f4f46"  // QVRPROOF
            "0002"              // version
            "00000000"          // index
            "00000004"          // count
            "00"                // kind
            "0000000000000000"  // offset
            "00000039" +        // length
                digest_hex);
  // This is the last chunk of the 3'000'000-byte layout above. Its offset 2'097'152 and length
  // 902'848 appear as big-endian hex.
  EXPECT_EQ(zd::to_hex(chunk_aad(3, 4, ChunkKind::Media, 2'097'152, 902'848, meta_digest)),
            "51565250524f4f46"
            "0002"
            "00000003"
            "00000004"
            "01"
            "0000000000200000"
            "000dc6c0" +
                digest_hex);
}

TEST(ChunkLayout, HeaderAndRecordHeadRoundTrip) {
  // 0x01020304 appears unchanged after the magic and version, which shows that the meta length is
  // stored big-endian.
  EXPECT_EQ(zd::to_hex(encode_header(0x01020304)), "51565250524f4f46000201020304");
  const HeaderFields fields = decode_header(encode_header(8'388'608));
  EXPECT_EQ(fields.version, 2);
  EXPECT_EQ(fields.meta_len, 8'388'608u);

  // The record head is 4 length bytes, then the 12-byte nonce, then the 16-byte tag, with no
  // padding.
  RecordHead head{.length = 0xa0b0c0d0, .nonce = chunk_nonce(9), .tag = {}};
  head.tag.fill(0xee);
  const RecordHeadBytes bytes = encode_record_head(head);
  EXPECT_EQ(zd::to_hex(bytes), "a0b0c0d0000000000000000000000009eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee");
  const RecordHead decoded = decode_record_head(bytes);
  EXPECT_EQ(decoded.length, head.length);
  EXPECT_EQ(decoded.nonce, head.nonce);
  EXPECT_EQ(decoded.tag, head.tag);
}

}  // namespace
}  // namespace proof_format
