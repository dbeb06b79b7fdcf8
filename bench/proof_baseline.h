#pragma once

// The least work that opening a proof file takes, in bare OpenSSL calls in one
// thread.
#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "proof_format/src/lib/crypto.h"

namespace zd::bench {

struct OpenSsl {
  EVP_MD_CTX *sha = EVP_MD_CTX_new();
  EVP_CIPHER_CTX *gcm = EVP_CIPHER_CTX_new();
  OpenSsl() = default;
  OpenSsl(const OpenSsl &) = delete;
  OpenSsl &operator=(const OpenSsl &) = delete;
  ~OpenSsl() {
    EVP_MD_CTX_free(sha);
    EVP_CIPHER_CTX_free(gcm);
  }
};

// The chunk key of the proof file at `proof` under `unlock_key`, from the salt
// and iterations of its meta.
proof_format::ChunkKey proof_chunk_key(const std::filesystem::path &proof,
                                       std::string_view unlock_key);

// Reads the proof file of `media_bytes` of media, AES-256-GCM-opens and
// SHA-256s every chunk, with the associated data built the cheapest way: the
// work is the same, only the bookkeeping is left out. With `media_out` >= 0 the
// media is written there as well.
void open_proof_chunks(const std::filesystem::path &proof,
                       const proof_format::ChunkKey &key,
                       std::uint64_t media_bytes, int media_out = -1);

// Writes a proof file's worth of work for `source`: one SHA-256 pass over it,
// then a second that SHA-256s and AES-256-GCM-seals 1 MiB chunks into `out`,
// and an fsync.
void write_proof_chunks(const std::filesystem::path &source,
                        const std::filesystem::path &out,
                        const proof_format::ChunkKey &key);

} // namespace zd::bench
