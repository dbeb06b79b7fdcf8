#pragma once

// The constants of the proof file format (".qvrproof"). All integers in a file are big-endian.
//
//   header   "QVRPROOF" | version u16 | meta length M u32          (14 bytes)
//   meta     M bytes of canonical JSON
//   records  one per chunk, in index order: length L u32 | nonce (12) | tag (16) | L bytes of ciphertext
//
// Chunk 0 holds the inner meta (title, description, download name); chunks 1.. hold the media.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace proof_format {

inline constexpr std::string_view kMagic = "QVRPROOF";
inline constexpr std::uint16_t kFormatVersion = 2;
inline constexpr std::size_t kHeaderBytes = 14;
inline constexpr std::uint32_t kMaxMetaBytes = 8 * 1024 * 1024;

inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kRecordHeadBytes = 4 + kNonceBytes + kTagBytes;
inline constexpr std::size_t kAadBytes = 63;
inline constexpr std::size_t kKeyBytes = 32;

inline constexpr std::uint64_t kMaxPlainChunkBytes = 1024 * 1024;
inline constexpr std::uint64_t kDefaultPlainChunkBytes = kMaxPlainChunkBytes;
inline constexpr std::size_t kMaxInnerMetaBytes = 65536;
// The writer keeps the chunk count below this, so that every index fits the associated data's u32.
inline constexpr std::uint64_t kChunkCountLimit = std::uint64_t{1} << 32;

inline constexpr std::uint32_t kDefaultIterations = 210000;
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kUnlockKeyRandomBytes = 16;
inline constexpr std::uint64_t kSmallMediaBytes = 25 * 1024 * 1024;

// Meta member values.
inline constexpr std::uint64_t kMetaVersion = 2;
inline constexpr std::string_view kAadLayoutName = "qvrproof-v2-aad";
inline constexpr std::string_view kNonceModeName = "counter-v1";
inline constexpr std::string_view kCipherName = "aes-256-gcm";
inline constexpr std::string_view kKdfName = "pbkdf2-hmac-sha256";

enum class ChunkKind : std::uint8_t { InnerMeta = 0, Media = 1 };

}  // namespace proof_format
