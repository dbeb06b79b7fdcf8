#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "proof_format/src/lib/format.h"
#include "proof_format/src/lib/result.h"
#include "proof_format/src/lib/streams.h"

namespace proof_format {

struct WriteOptions {
  WriteOptions(std::string mime_type, std::string title_text, std::string download_file_name)
      : mime(std::move(mime_type)), title(std::move(title_text)), download_name(std::move(download_file_name)) {}

  std::string mime;
  std::string title;
  std::string description;
  std::string download_name;
  std::optional<std::uint64_t> plain_chunk_bytes;            // 1 to 1,048,576; default 1,048,576
  std::optional<std::string> unlock_key;                     // used exactly as given; default a new random key
  std::optional<std::uint32_t> iterations;                   // default 210,000
  std::optional<std::array<std::uint8_t, kSaltBytes>> salt;  // default random
  std::optional<nlohmann::json> proof;                       // the meta's proof member, stored as given
  // Reads the file back (the file as written so far, the unlock key) on a thread of its own while the writing and
  // then the sync go on: the source follows the writer through the page cache and ends where the whole file does.
  // Its failure abandons the file. It stands in for a digest of the second pass, so it must check the media against
  // the meta's digest, as check_proof does; a source that changed meanwhile then fails it.
  std::function<Status(ByteSource&, std::string_view)> check_written;
};

struct Written {
  std::string unlock_key;
  std::string media_sha256;
  std::uint64_t media_len = 0;
  std::uint64_t file_len = 0;
  bool small = false;  // media below 25 MiB
};

// Seals the file at `source` into a proof file at `destination`, whose folder must exist. The source is read
// twice, once for its digest and once to encrypt it, and must not change in between. The proof file is
// written under a hidden temporary name beside the destination, put on the device and renamed into place.
Result<Written> write_proof(const std::filesystem::path& source, const std::filesystem::path& destination,
                            const WriteOptions& options);

}  // namespace proof_format
