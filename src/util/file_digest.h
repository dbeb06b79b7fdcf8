#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

struct evp_md_ctx_st;

namespace zd {

struct FileDigest {
  std::string sha256_hex;  // 64 lowercase hex digits
  std::uint64_t byte_count = 0;
};

// SHA-256 fed piece by piece, for content that is never held whole.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  // The digest of everything fed so far, as 64 lowercase hex digits; the hasher is then spent.
  std::string finish_hex();

 private:
  evp_md_ctx_st* context_;
};

// SHA-256 of a file, read through two 1 MiB buffers so memory stays flat for any size; the next block is read
// while the last one is hashed.
Result<FileDigest> sha256_file(const std::filesystem::path& path);

// The same for an open file, read from its present offset to its end.
Result<FileDigest> sha256_descriptor(int fd);

// SHA-256 of bytes in memory, as 64 lowercase hex digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);

}  // namespace zd
