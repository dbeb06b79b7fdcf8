/*
 * Reproduces the cryptographic work of reading and writing a chunked proof file with direct
 * OpenSSL calls, so benchmarks can compare the library against it. A proof file starts with a
 * 14-byte header whose last four bytes give the length of a JSON meta block. Sealed records
 * follow, each a 32-byte head and its ciphertext. proof_chunk_key reads the meta to derive the AES
 * key, open_proof_chunks authenticates and decrypts every record after the meta, and
 * write_proof_chunks hashes a source twice and seals it into records of the same shape.
 */
#include "proof_baseline.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <vector>

#include "forked_timing.h"
#include "proof_format/src/lib/meta.h"

namespace zd::bench {
namespace {

constexpr std::size_t kChunkBytes = 1024 * 1024;
constexpr std::size_t kRecordHeadBytes = 32;

// The meta bytes of the open proof file, which is left at its first record.
std::vector<std::uint8_t> read_meta(int proof) {
  std::array<std::uint8_t, 14> header{};
  check(read_full(proof, header.data(), header.size()) == header.size(),
        "short header");
  // Big-endian 32-bit length from header bytes 10 to 13; for example, bytes 00 00 01 00 give 256
  // meta bytes.
  const std::size_t meta_len = std::size_t{header[10]} << 24 |
                               std::size_t{header[11]} << 16 |
                               std::size_t{header[12]} << 8 | header[13];
  std::vector<std::uint8_t> meta(meta_len);
  check(read_full(proof, meta.data(), meta_len) == meta_len, "short meta");
  return meta;
}

// A 12-byte nonce whose first four bytes stay zero and whose last eight hold `index` big-endian;
// index 1 ends in 00 ... 00 01.
std::array<std::uint8_t, 12> counter_nonce(std::uint64_t index) {
  std::array<std::uint8_t, 12> nonce{};
  for (int i = 0; i < 8; ++i)
    nonce[11 - i] = static_cast<std::uint8_t>(index >> (8 * i));
  return nonce;
}

} // namespace

proof_format::ChunkKey proof_chunk_key(const std::filesystem::path &proof,
                                       std::string_view unlock_key) {
  const int file = ::open(proof.c_str(), O_RDONLY | O_CLOEXEC);
  check(file >= 0, "open failed");
  const auto meta = read_meta(file);
  ::close(file);
  const auto fields =
      proof_format::read_meta_fields(nlohmann::json::parse(meta));
  check(fields.has_value(), "unreadable meta");
  const auto key =
      proof_format::derive_key(unlock_key, fields->salt, fields->iterations);
  check(key.has_value(), "key derivation failed");
  return *key;
}

void open_proof_chunks(const std::filesystem::path &proof_path,
                       const proof_format::ChunkKey &key,
                       std::uint64_t media_bytes, int media_out) {
  OpenSsl ssl;
  const int proof = ::open(proof_path.c_str(), O_RDONLY | O_CLOEXEC);
  check(proof >= 0, "open failed");
  const auto meta = read_meta(proof);
  std::array<std::uint8_t, 63> aad{};
  // Associated data layout: a fixed 10-byte prefix, then index (10–13), record count (14–17), kind
  // flag (18), media offset (19–26), length (27–30) and SHA-256 of the meta (31–62); only the
  // prefix and digest stay fixed across records.
  std::copy_n("QVRPROOF\0\x02", 10, aad.begin());
  EVP_Digest(meta.data(), meta.size(), aad.data() + 31, nullptr, EVP_sha256(),
             nullptr);

  std::vector<std::uint8_t> chunk(kChunkBytes);
  std::array<std::uint8_t, kRecordHeadBytes> head{};
  EVP_DigestInit_ex(ssl.sha, EVP_sha256(), nullptr);
  EVP_DecryptInit_ex(ssl.gcm, EVP_aes_256_gcm(), nullptr, key.data(), nullptr);
  // One leading record plus one per started MiB of media: 1 GiB gives 1024 + 1 = 1025 records, and
  // 0 bytes gives just the leading one.
  const std::uint64_t chunks =
      (media_bytes + kChunkBytes - 1) / kChunkBytes + 1;
  for (std::uint64_t index = 0; index < chunks; ++index) {
    check(read_full(proof, head.data(), head.size()) == head.size(),
          "short head");
    // Record head: ciphertext length big-endian in bytes 0–3, the 12-byte nonce in 4–15 and the
    // 16-byte GCM tag in 16–31.
    const std::size_t length = std::size_t{head[0]} << 24 |
                               std::size_t{head[1]} << 16 |
                               std::size_t{head[2]} << 8 | head[3];
    check(read_full(proof, chunk.data(), length) == length, "short chunk");
    // The leading record sits at offset 0; record n carries media from (n − 1) MiB, so index 3
    // starts at 2 MiB.
    const std::uint64_t offset = index == 0 ? 0 : (index - 1) * kChunkBytes;
    for (int i = 0; i < 4; ++i) {
      aad[10 + i] = static_cast<std::uint8_t>(index >> (24 - 8 * i));
      // Only the low 32 bits of the index and the record count go into the associated data.
      aad[14 + i] = static_cast<std::uint8_t>(chunks >> (24 - 8 * i));
      aad[27 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    aad[18] = index == 0 ? 0 : 1;
    for (int i = 0; i < 8; ++i)
      aad[19 + i] = static_cast<std::uint8_t>(offset >> (56 - 8 * i));
    int out_length = 0;
    // Passing only the nonce keeps the key and cipher set before the loop and restarts GCM for
    // this record.
    EVP_DecryptInit_ex(ssl.gcm, nullptr, nullptr, nullptr, head.data() + 4);
    EVP_DecryptUpdate(ssl.gcm, nullptr, &out_length, aad.data(),
                      static_cast<int>(aad.size()));
    EVP_DecryptUpdate(ssl.gcm, chunk.data(), &out_length, chunk.data(),
                      static_cast<int>(length));
    // The expected tag must be set before the final call, which is where GCM compares it and fails
    // the check on any mismatch.
    EVP_CIPHER_CTX_ctrl(ssl.gcm, EVP_CTRL_GCM_SET_TAG, 16, head.data() + 16);
    check(EVP_DecryptFinal_ex(ssl.gcm, chunk.data() + out_length,
                              &out_length) == 1,
          "chunk does not open");
    // The leading record is authenticated but is neither hashed nor written out as media.
    if (index == 0)
      continue;
    EVP_DigestUpdate(ssl.sha, chunk.data(), length);
    if (media_out >= 0) {
      check(::write(media_out, chunk.data(), length) ==
                static_cast<ssize_t>(length),
            "write failed");
    }
  }
  std::array<std::uint8_t, 32> digest{};
  EVP_DigestFinal_ex(ssl.sha, digest.data(), nullptr);
  ::close(proof);
  // Keeps the digest, and so the hashing, from being optimised away.
  benchmark::DoNotOptimize(digest);
}

void write_proof_chunks(const std::filesystem::path &source_path,
                        const std::filesystem::path &out_path,
                        const proof_format::ChunkKey &key) {
  OpenSsl ssl;
  std::vector<std::uint8_t> record(kRecordHeadBytes + kChunkBytes);
  // The first pass only hashes, so it borrows the start of the record buffer instead of allocating
  // a block.
  std::uint8_t *plaintext = record.data(); // the first pass only needs a block
  std::array<std::uint8_t, 32> digest{};

  int source = ::open(source_path.c_str(), O_RDONLY | O_CLOEXEC);
  check(source >= 0, "open failed");
  EVP_DigestInit_ex(ssl.sha, EVP_sha256(), nullptr);
  // Stops once read_full returns 0, at end of file.
  while (const std::size_t got = read_full(source, plaintext, kChunkBytes))
    EVP_DigestUpdate(ssl.sha, plaintext, got);
  EVP_DigestFinal_ex(ssl.sha, digest.data(), nullptr);
  ::close(source);
  source = ::open(source_path.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(out_path.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  check(source >= 0 && out >= 0, "open failed");
  std::vector<std::uint8_t> block(kChunkBytes);
  // Left zero-filled and never updated; it has the same 63-byte length as when opening, so GCM
  // does the same associated-data work.
  std::array<std::uint8_t, 63> aad{};
  EVP_DigestInit_ex(ssl.sha, EVP_sha256(), nullptr);
  EVP_EncryptInit_ex(ssl.gcm, EVP_aes_256_gcm(), nullptr, key.data(), nullptr);
  // Starts at 1 so the counter nonces line up with media records; no leading record is written,
  // and an empty source writes no records at all.
  for (std::uint64_t index = 1;; ++index) {
    const std::size_t got = read_full(source, block.data(), kChunkBytes);
    if (got == 0)
      break;
    EVP_DigestUpdate(ssl.sha, block.data(), got);
    const auto nonce = counter_nonce(index);
    int length = 0;
    EVP_EncryptInit_ex(ssl.gcm, nullptr, nullptr, nullptr, nonce.data());
    EVP_EncryptUpdate(ssl.gcm, nullptr, &length, aad.data(),
                      static_cast<int>(aad.size()));
    EVP_EncryptUpdate(ssl.gcm, record.data() + kRecordHeadBytes, &length,
                      block.data(), static_cast<int>(got));
    EVP_EncryptFinal_ex(ssl.gcm, record.data() + kRecordHeadBytes + length,
                        &length);
    // The tag is fetched after the final call and placed, with the length and nonce below, in the
    // head layout that open_proof_chunks reads.
    EVP_CIPHER_CTX_ctrl(ssl.gcm, EVP_CTRL_GCM_GET_TAG, 16, record.data() + 16);
    for (int i = 0; i < 4; ++i)
      record[i] = static_cast<std::uint8_t>(got >> (24 - 8 * i));
    std::copy(nonce.begin(), nonce.end(), record.begin() + 4);
    check(::write(out, record.data(), kRecordHeadBytes + got) ==
              static_cast<ssize_t>(kRecordHeadBytes + got),
          "write failed");
  }
  EVP_DigestFinal_ex(ssl.sha, digest.data(), nullptr);
  // Counts flushing the output to disk as part of the timed work.
  check(::fsync(out) == 0, "fsync failed");
  ::close(out);
  ::close(source);
  benchmark::DoNotOptimize(digest);
}

} // namespace zd::bench
