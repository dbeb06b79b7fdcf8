/*
 * Computes SHA-256 through OpenSSL's EVP interface. Sha256 owns one digest context from
 * construction to destruction. sha256_descriptor reads a file into a BufferPipeline whose consumer
 * feeds each block to a Sha256. The in-memory helpers feed their bytes in a single update.
 */
#include "util/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>

#include "base/buffer_pipeline.h"
#include "base/file_descriptor.h"
#include "base/hex.h"
#include "base/system_error.h"

namespace zd {

Sha256::Sha256() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context_, EVP_sha256(), nullptr); }

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::update(std::span<const std::uint8_t> bytes) { EVP_DigestUpdate(context_, bytes.data(), bytes.size()); }

std::string Sha256::finish_hex() {
  std::uint8_t digest[32];
  // SHA-256 yields 32 bytes, which to_hex writes as 64 digits.
  EVP_DigestFinal_ex(context_, digest, nullptr);
  return to_hex(digest);
}

Result<FileDigest> sha256_file(const std::filesystem::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return fail(last_system_error_text());
  return sha256_descriptor(file.get());
}

Result<FileDigest> sha256_descriptor(int fd) {
  constexpr std::size_t kBlock = 1 << 20;
  // Reading is much faster than hashing, so one block read ahead keeps the hasher busy.
  constexpr std::size_t kBlocks = 2;
  Sha256 hasher;
  BufferPipeline pipeline(kBlock, kBlocks, [&hasher](std::span<const std::uint8_t> block) {
    hasher.update(block);
    return Status();
  });
  std::uint64_t total = 0;
  for (;;) {
    const auto buffer = pipeline.next_buffer();
    ssize_t got;
    // A read interrupted by a signal is retried rather than reported.
    do {
      got = ::read(fd, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) return fail(last_system_error_text());
    // A short read is not the end; only a read of 0 bytes is. For a 3 MiB + 7 byte file the loop
    // therefore reads at least four times before the final 0.
    if (got == 0) break;
    pipeline.queue(static_cast<std::size_t>(got));
    total += static_cast<std::uint64_t>(got);
  }
  (void)pipeline.finish();  // the hasher cannot fail
  return FileDigest{hasher.finish_hex(), total};
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finish_hex();
}

std::string sha256_hex(std::string_view bytes) {
  return sha256_hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace zd
