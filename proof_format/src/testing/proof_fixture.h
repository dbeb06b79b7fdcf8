#pragma once

// Small proof files for tests: fast to write (one PBKDF2 round) and easy to take apart.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/testing/file_size_limit.h"
#include "base/testing/temp_dir.h"
#include "proof_format/src/lib/reader.h"
#include "proof_format/src/lib/writer.h"

namespace proof_format::testing {

// The shared test helpers, under this namespace's names.
using zd::testing::FileSizeLimit;
using zd::testing::list_folder;
using zd::testing::read_file;
using zd::testing::TempDir;
using zd::testing::write_file;

inline constexpr std::string_view kFixtureKey = "unlock";

// Options that write quickly and repeatably: one PBKDF2 round, a fixed salt and unlock key.
WriteOptions fast_options(std::uint64_t plain_chunk_bytes = kDefaultPlainChunkBytes);

// Writes `media` to a file in `folder` and seals it with `options`; answers the proof file's bytes.
std::string write_fixture(const std::filesystem::path& folder, std::string_view media, const WriteOptions& options);

// The parts of a proof file's bytes.
struct ProofParts {
  std::string header;  // 14 bytes
  std::string meta;
  std::vector<std::string> records;  // each with its 32-byte head
};
ProofParts split_proof(const std::string& file);
std::string join_proof(const ProofParts& parts);  // header length fixed to the meta's size

// Seals a proof file from parts chosen by the test, however wrong: the meta text as given, chunk 0 from
// `inner_text`, the media in chunks of `plain_chunk_bytes`, all under the fixture key with the meta's salt.
struct ForgedProof {
  std::string meta_text;
  std::string inner_text = R"({"description":"","download_name":"m.txt","title":"m"})";
  std::string media;
  std::uint64_t plain_chunk_bytes = 4;
  std::vector<std::uint8_t> salt = std::vector<std::uint8_t>(kSaltBytes, 7);
  std::uint32_t iterations = 1;
};
std::string forge_proof(const ForgedProof& recipe);

// How a test reads a proof file on disk: through the checking buffer, unbuffered, or unbuffered into a sink.
enum class ReadMode { Buffered, Unbuffered, UnbufferedWithSink };
inline constexpr ReadMode kAllReadModes[] = {ReadMode::Buffered, ReadMode::Unbuffered, ReadMode::UnbufferedWithSink};

struct ReadOutcome {
  std::expected<Opened, ProofError> result;
  std::string sink;  // what a sink received
};
ReadOutcome read_fixture(const std::filesystem::path& file, std::string_view unlock_key, ReadMode mode);

}  // namespace proof_format::testing
