/*
 * Builds, takes apart and reads proof files for tests. `write_fixture` goes through the real
 * writer, while `forge_proof` seals records itself from parts the test chose. `split_proof` walks
 * a file by the lengths it carries: the meta length in the header, and each record's length in its
 * head. `join_proof` puts the parts back together with a fresh meta length. `read_fixture` runs
 * the real reader under one of three buffering and sink setups.
 */
#include "proof_format/src/testing/proof_fixture.h"

#include <fcntl.h>

#include <stdexcept>

#include "proof_format/src/lib/crypto.h"
#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/json_parse.h"
#include "proof_format/src/lib/layout.h"

namespace proof_format::testing {
namespace {

// Views the characters as bytes without copying, so the span is only valid while `text` is.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string text_of(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// Reads the first four bytes as a big-endian number; for example, bytes 00 00 01 02 give 258. The
// caller must supply at least four bytes.
std::uint32_t big_endian_u32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
  return value;
}

// Builds one record: a head holding the plaintext length, a nonce from the index and the tag that
// `seal` writes, followed by ciphertext of the same length as the plaintext.
std::string sealed_record(ChunkCipher& cipher, std::uint64_t index, std::uint64_t count, ChunkKind kind,
                          std::uint64_t offset, std::string_view plaintext, const Sha256Digest& meta_digest) {
  RecordHead head{.length = static_cast<std::uint32_t>(plaintext.size()), .nonce = chunk_nonce(index), .tag = {}};
  std::string ciphertext(plaintext.size(), '\0');
  // The AAD carries the index, count, kind, offset, length and meta digest, so each of them is
  // bound into the tag along with the ciphertext.
  const ChunkAad aad = chunk_aad(static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(count), kind, offset,
                                 head.length, meta_digest);
  if (!cipher.seal(head.nonce, aad, bytes_of(plaintext), reinterpret_cast<std::uint8_t*>(ciphertext.data()),
                   head.tag)) {
    throw std::runtime_error("sealing failed");
  }
  return text_of(encode_record_head(head)) + ciphertext;
}

// Appends every span it is given to the caller's string and always reports success. The string
// must outlive the sink.
class StringSink : public MediaSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  Status write(std::span<const std::uint8_t> bytes) override {
    out_.append(bytes.begin(), bytes.end());
    return {};
  }

 private:
  std::string& out_;
};

}  // namespace

// One round of key derivation keeps writing fast, and the fixed salt and key make each write
// repeatable for the same media.
WriteOptions fast_options(std::uint64_t plain_chunk_bytes) {
  WriteOptions options("text/plain", "m", "m.txt");
  options.plain_chunk_bytes = plain_chunk_bytes;
  options.unlock_key = std::string(kFixtureKey);
  options.iterations = 1;
  options.salt.emplace();
  options.salt->fill(7);
  return options;
}

// Uses fixed names inside `folder`, so a second call overwrites both the media file and the proof
// file. A writer error becomes an exception carrying its message.
std::string write_fixture(const std::filesystem::path& folder, std::string_view media, const WriteOptions& options) {
  write_file(folder / "media.bin", media);
  const auto written = write_proof(folder / "media.bin", folder / "fixture.qvrproof", options);
  if (!written) throw std::runtime_error("write_proof failed: " + written.error());
  return read_file(folder / "fixture.qvrproof");
}

// The header is the first kHeaderBytes, and bytes 10 to 13 give the meta length. Each record then
// spans kRecordHeadBytes plus the length in its own first four bytes; a length of 5, for example,
// gives kRecordHeadBytes + 5.
ProofParts split_proof(const std::string& file) {
  ProofParts parts;
  parts.header = file.substr(0, kHeaderBytes);
  const std::uint32_t meta_len = big_endian_u32(std::string_view(file).substr(10, 4));
  parts.meta = file.substr(kHeaderBytes, meta_len);
  for (std::size_t at = kHeaderBytes + meta_len; at < file.size();) {
    const std::size_t record_len = kRecordHeadBytes + big_endian_u32(std::string_view(file).substr(at, 4));
    parts.records.push_back(file.substr(at, record_len));
    at += record_len;
  }
  return parts;
}

std::string join_proof(const ProofParts& parts) {
  std::string file =
      parts.header.substr(0, 10) + text_of(encode_header(static_cast<std::uint32_t>(parts.meta.size()))).substr(10);
  file += parts.meta;
  for (const auto& record : parts.records) file += record;
  return file;
}

std::string forge_proof(const ForgedProof& recipe) {
  // The key uses the recipe's own salt and rounds, which may differ from what its meta text
  // states.
  const auto key = derive_key(kFixtureKey, recipe.salt, recipe.iterations);
  if (!key) throw std::runtime_error(key.error());
  ChunkCipher cipher(*key);
  const Sha256Digest meta_digest = sha256(bytes_of(recipe.meta_text));
  const std::uint64_t media_len = recipe.media.size();
  const std::uint64_t chunks = *chunk_count(media_len, recipe.plain_chunk_bytes);

  // The header states the meta text's size, and the text follows exactly as given.
  std::string file = text_of(encode_header(static_cast<std::uint32_t>(recipe.meta_text.size()))) + recipe.meta_text;
  // Chunk 0 always holds `inner_text`. Chunks 1 to count-1 hold the media slices that
  // `media_chunk` picks.
  file += sealed_record(cipher, 0, chunks, ChunkKind::InnerMeta, 0, recipe.inner_text, meta_digest);
  for (std::uint64_t index = 1; index < chunks; ++index) {
    const MediaChunk chunk = media_chunk(index, media_len, recipe.plain_chunk_bytes);
    file += sealed_record(cipher, index, chunks, ChunkKind::Media, chunk.offset,
                          std::string_view(recipe.media).substr(chunk.offset, chunk.length), meta_digest);
  }
  return file;
}

ReadOutcome read_fixture(const std::filesystem::path& file, std::string_view unlock_key, ReadMode mode) {
  auto fd = open_file(file, O_RDONLY);
  if (!fd) throw std::runtime_error(fd.error());
  ReadOutcome outcome;
  // Only Buffered gives the source a 1 MiB buffer, and only UnbufferedWithSink passes the sink. In
  // the other two modes, `outcome.sink` stays empty.
  FileSource source(fd->get(), mode == ReadMode::Buffered ? 1024 * 1024 : 0);
  StringSink sink(outcome.sink);
  outcome.result = read_proof(source, unlock_key, mode == ReadMode::UnbufferedWithSink ? &sink : nullptr);
  return outcome;
}

}  // namespace proof_format::testing
