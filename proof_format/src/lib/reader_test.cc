/*
 * Checks the reader against files the writer made, and against the same files taken apart into
 * header, meta and records, damaged in one way each and put back together. Each damaged file is
 * read in every read mode, and the exact error, kind and detail, must match in all of them. Forged
 * files are sealed under the fixture key around a meta or inner meta the writer would never
 * produce, so they reach the checks that run only after chunks authenticate. Further tests cover
 * empty media, what a sink holds when a read fails late or the sink itself fails, and the sentence
 * each error kind gives.
 */
#include "proof_format/src/lib/reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>

#include "proof_format/src/lib/canonical_json.h"
#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/meta.h"
#include "proof_format/src/testing/proof_fixture.h"

namespace proof_format {
namespace {

using testing::fast_options;
using testing::forge_proof;
using testing::ForgedProof;
using testing::join_proof;
using testing::kAllReadModes;
using testing::kFixtureKey;
using testing::read_fixture;
using testing::split_proof;
using testing::TempDir;
using testing::write_file;
using testing::write_fixture;

// 17 bytes in chunks of 4: chunk 0 and media chunks 1 to 5, the last one byte long.
constexpr std::string_view kReadMedia = "0123456789abcdef!";

// The whole proof file as a string, which the helpers below split, edit and join again.
std::string fixture(const TempDir& dir) { return write_fixture(dir.path(), kReadMedia, fast_options(4)); }

// The file with its meta changed as `edit` says and re-encoded canonically.
std::string with_meta(const std::string& file, const std::function<void(nlohmann::json&)>& edit) {
  auto parts = split_proof(file);
  auto meta = nlohmann::json::parse(parts.meta);
  edit(meta);
  // Re-encoding canonically lets the edited meta pass the form checks, so the case sees the error
  // for the value it changed and not for the layout.
  parts.meta = *canonical_json(meta);
  return join_proof(parts);
}

// The meta text goes in exactly as given, unparsed, for metas that are not JSON or not canonical.
std::string with_meta_text(const std::string& file, std::string meta_text) {
  auto parts = split_proof(file);
  parts.meta = std::move(meta_text);
  return join_proof(parts);
}

// Each record is one chunk's bytes as the cases below touch them: the length in bytes 0 to 3, the
// nonce by byte 15, the tag at bytes 20 and 31, and the ciphertext from byte 32.
std::string with_records(const std::string& file, const std::function<void(std::vector<std::string>&)>& edit) {
  auto parts = split_proof(file);
  edit(parts.records);
  return join_proof(parts);
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  // Throwing keeps a case whose target text does not occur from quietly testing the undamaged
  // file.
  if (at == std::string::npos) throw std::runtime_error(std::string("no ").append(from));
  // Only the first occurrence is replaced.
  return text.replace(at, from.size(), to);
}

// The values of a JSON value: arrays, objects and scalars together.
std::size_t values_in(const nlohmann::json& value) {
  // The value itself counts as one, and each element adds its own count; iterating an object
  // yields its values, so keys are not counted. For example, {"a":[1,2]} counts 1 + 1 + 1 + 1 = 4.
  std::size_t values = 1;
  if (value.is_structured()) {
    for (const auto& element : value) values += values_in(element);
  }
  return values;
}

// The file with a proof record in its meta of nulls, so that the meta holds `values` values.
std::string with_meta_values(const std::string& file, std::size_t values) {
  return with_meta(file, [&](nlohmann::json& meta) {
    // Setting an empty array first makes values_in count the proof member as one value. The nulls
    // then bring the total to exactly `values`: with 30 other values, 31 are counted and 993 nulls
    // make 1024. `values` must exceed that count, or the subtraction wraps.
    meta["proof"] = nlohmann::json::array();
    meta["proof"] = std::vector<std::nullptr_t>(values - values_in(meta), nullptr);
  });
}

std::string set_length_field(std::string record, std::uint32_t length) {
  // Writes the length big-endian over the first four bytes and leaves the rest of the record
  // alone. 65,537 becomes 00 01 00 01.
  for (int i = 0; i < 4; ++i) record[i] = static_cast<char>(length >> (24 - 8 * i));
  return record;
}

TEST(ReadProof, OpensWhatTheWriterWroteInEveryMode) {
  TempDir dir;
  write_file(dir / "fixture.qvrproof", fixture(dir));
  for (const auto mode : kAllReadModes) {
    const auto read = read_fixture(dir / "fixture.qvrproof", kFixtureKey, mode);
    ASSERT_TRUE(read.result) << proof_error_text(read.result.error());
    EXPECT_EQ(read.result->media_len, kReadMedia.size());
    // The digest the reader reports is the one the meta claims, so the media digest check passed.
    EXPECT_EQ(read.result->media_sha256, read.result->meta["media"]["sha256"]);
    EXPECT_EQ(read.result->inner, (nlohmann::json{{"description", ""}, {"download_name", "m.txt"}, {"title", "m"}}));
    // Only the sink mode hands the reader a sink, so only there does the media arrive; the other
    // modes leave it empty.
    EXPECT_EQ(read.sink, mode == testing::ReadMode::UnbufferedWithSink ? kReadMedia : "");
  }
}

TEST(ReadProof, EveryDamageGivesItsError) {
  TempDir dir;
  const std::string good = fixture(dir);
  // The header is 14 bytes: the eight of QVRPROOF, a two-byte version and a four-byte big-endian
  // meta length, as the raw-byte cases show. The meta follows, so 14 plus its size minus one cuts
  // it by one byte.
  const std::string meta = split_proof(good).meta;
  const auto malformed = ProofError::malformed;
  // Each case pairs a file damaged in one way with the one error it must give, compared exactly,
  // detail text included.
  const struct {
    const char* name;
    std::string file;
    ProofError error;
  } cases[] = {
      {"13 bytes", good.substr(0, 13), malformed("missing QVRPROOF header")},
      {"other magic", std::string("X").append(good, 1), malformed("missing QVRPROOF header")},
      {"version 1", replaced(good, std::string("QVRPROOF\0\x02", 10), std::string("QVRPROOF\0\x01", 10)),
       malformed("unsupported version")},
      // Refused from the header alone: nothing follows it.
      {"meta length 8,388,609", std::string("QVRPROOF\0\x02\0\x80\0\x01", 14), malformed("header too large")},
      {"meta cut short", good.substr(0, 14 + meta.size() - 1), malformed("header truncated")},
      // Counted before it is parsed: a meta of 8 MiB of small values was a document of 291 MB. One of as many as
      // allowed is read, and changed it opens no chunk.
      {"meta of as many values as allowed", with_meta_values(good, kMaxMetaValues), ProofError::wrong_key()},
      {"meta of one value more", with_meta_values(good, kMaxMetaValues + 1), malformed("header too large")},
      {"meta not JSON", with_meta_text(good, "{\"v\":2"), malformed("meta is not JSON")},
      {"meta after a byte order mark", with_meta_text(good, "\xef\xbb\xbf" + meta), malformed("meta is not JSON")},
      // nlohmann alone stops at a NUL byte: these would read as the meta before it.
      {"meta and a NUL byte", with_meta_text(good, meta + std::string(1, '\0')), malformed("meta is not JSON")},
      {"meta, a NUL byte and more", with_meta_text(good, meta + std::string("\0junk", 5)),
       malformed("meta is not JSON")},
      {"meta nested too deep", with_meta_text(good, std::string(200, '[') + std::string(200, ']')),
       malformed("meta is not JSON")},
      {"fraction in the meta", with_meta_text(good, replaced(meta, "\"v\":2", "\"v\":2.0")),
       malformed("Canonical JSON only accepts integers.")},
      {"space after a colon", with_meta_text(good, replaced(meta, "\"v\":2", "\"v\": 2")),
       malformed("meta is not canonical v2")},
      {"keys out of order", with_meta_text(good, std::string("{\"v\":2,").append(replaced(meta, ",\"v\":2}", "}"), 1)),
       malformed("meta is not canonical v2")},
      {"duplicate key", with_meta_text(good, replaced(meta, "\"v\":2}", "\"v\":2,\"v\":2}")),
       malformed("meta is not canonical v2")},
      {"v 1", with_meta(good, [](auto& m) { m["v"] = 1; }), malformed("meta is not canonical v2")},
      {"v as text", with_meta(good, [](auto& m) { m["v"] = "2"; }), malformed("meta is not canonical v2")},
      {"meta an array", with_meta_text(good, "[2]"), malformed("meta is not canonical v2")},
      {"other nonce mode", with_meta(good, [](auto& m) { m["chunking"]["nonce"] = "random"; }),
       malformed("unsupported chunk mode")},
      {"chunking not an object", with_meta(good, [](auto& m) { m["chunking"] = 1; }),
       malformed("unsupported chunk mode")},
      {"other aad layout", with_meta(good, [](auto& m) { m["chunking"]["aad"] = "qvrproof-v1-aad"; }),
       malformed("unsupported chunk mode")},
      {"chunk size as text", with_meta(good, [](auto& m) { m["chunking"]["plain_chunk_bytes"] = "4"; }),
       malformed("chunk size")},
      {"negative media length", with_meta(good, [](auto& m) { m["media"]["len"] = -1; }), malformed("media length")},
      {"media not an object", with_meta(good, [](auto& m) { m["media"] = "x"; }), malformed("media length")},
      {"no chunk count", with_meta(good, [](auto& m) { m["chunking"].erase("chunks"); }), malformed("chunk count")},
      {"chunk size 0", with_meta(good, [](auto& m) { m["chunking"]["plain_chunk_bytes"] = 0; }),
       malformed("chunk geometry")},
      {"chunk size 1,048,577", with_meta(good, [](auto& m) { m["chunking"]["plain_chunk_bytes"] = 1'048'577; }),
       malformed("chunk geometry")},
      {"chunk count off by one", with_meta(good, [](auto& m) { m["chunking"]["chunks"] = 5; }),
       malformed("chunk geometry")},
      {"chunk count that wraps round",
       with_meta(good,
                 [](auto& m) {
                   // With chunks of 1 byte and a media length of UINT64_MAX, the count the
                   // geometry needs is UINT64_MAX media chunks plus chunk 0, which wraps to 0 in
                   // 64 bits. A stated count of 0 must still be refused and not match the wrapped
                   // sum.
                   m["chunking"]["chunks"] = 0;
                   m["chunking"]["plain_chunk_bytes"] = 1;
                   m["media"]["len"] = UINT64_MAX;
                 }),
       malformed("chunk geometry")},
      {"salt not a text", with_meta(good, [](auto& m) { m["kdf"]["salt_b64"] = 7; }), malformed("salt")},
      {"no kdf", with_meta(good, [](auto& m) { m.erase("kdf"); }), malformed("salt")},
      {"salt without padding", with_meta(good, [](auto& m) { m["kdf"]["salt_b64"] = "BwcHBwcHBwcHBwcHBwcHBw"; }),
       malformed("salt")},
      {"iterations -1", with_meta(good, [](auto& m) { m["kdf"]["iterations"] = -1; }), malformed("iterations")},
      {"iterations as text", with_meta(good, [](auto& m) { m["kdf"]["iterations"] = "210000"; }),
       malformed("iterations")},
      {"iterations 2^32", with_meta(good, [](auto& m) { m["kdf"]["iterations"] = std::uint64_t{1} << 32; }),
       malformed("iterations")},
      // A meta that is canonical but not the one the chunks were sealed under.
      {"another mime", with_meta(good, [](auto& m) { m["media"]["mime"] = "image/png"; }), ProofError::wrong_key()},
      {"another cipher name", with_meta(good, [](auto& m) { m["cipher"] = "aes-128-gcm"; }), ProofError::wrong_key()},
      {"another kdf name", with_meta(good, [](auto& m) { m["kdf"]["alg"] = "scrypt"; }), ProofError::wrong_key()},
      {"another salt", with_meta(good, [](auto& m) { m["kdf"]["salt_b64"] = "AAAA"; }), ProofError::wrong_key()},
      {"another iteration count", with_meta(good, [](auto& m) { m["kdf"]["iterations"] = 2; }),
       ProofError::wrong_key()},
      {"another media digest", with_meta(good, [](auto& m) { m["media"]["sha256"] = std::string(64, '0'); }),
       ProofError::wrong_key()},
      {"a proof member added", with_meta(good, [](auto& m) { m["proof"] = nullptr; }), ProofError::wrong_key()},
      {"chunk 0 with another nonce", with_records(good, [](auto& r) { r[0][15] ^= 1; }),
       malformed("nonce does not match the counter")},
      {"chunk 0 over 64 KiB", with_records(good, [](auto& r) { r[0] = set_length_field(r[0], 65'537); }),
       malformed("inner meta too large")},
      {"chunk 0 tag changed", with_records(good, [](auto& r) { r[0][20] ^= 1; }), ProofError::wrong_key()},
      {"chunk 3 ciphertext changed", with_records(good, [](auto& r) { r[3][32] ^= 1; }),
       ProofError::integrity("chunk 3")},
      {"chunk 3 tag changed", with_records(good, [](auto& r) { r[3][31] ^= 0x80; }), ProofError::integrity("chunk 3")},
      {"chunk 2 length changed", with_records(good, [](auto& r) { r[2] = set_length_field(r[2], 3); }),
       malformed("chunk length")},
      {"records swapped", with_records(good, [](auto& r) { std::swap(r[1], r[2]); }),
       malformed("nonce does not match the counter")},
      {"last record missing", with_records(good, [](auto& r) { r.pop_back(); }), malformed("truncated")},
      {"last record cut", good.substr(0, good.size() - 1), malformed("truncated")},
      {"record head cut", with_records(good, [](auto& r) { r.back().resize(20); }), malformed("truncated")},
      {"a byte appended", good + "x", malformed("trailing bytes")},
  };
  for (const auto& test : cases) {
    // Every case reuses one path, so each file replaces the one before it.
    write_file(dir / "damaged.qvrproof", test.file);
    for (const auto mode : kAllReadModes) {
      const auto read = read_fixture(dir / "damaged.qvrproof", kFixtureKey, mode);
      // ASSERT stops here if a damaged file opens, since error() may not be taken from a success.
      ASSERT_FALSE(read.result) << test.name;
      EXPECT_EQ(read.result.error(), test.error)
          << test.name << " in mode " << static_cast<int>(mode) << ": " << proof_error_text(read.result.error());
    }
  }
}

TEST(ReadProof, WrongKeyFailsAtChunkZero) {
  TempDir dir;
  write_file(dir / "fixture.qvrproof", fixture(dir));
  for (const auto mode : kAllReadModes) {
    // Any key but kFixtureKey.
    const auto read = read_fixture(dir / "fixture.qvrproof", "Unlock", mode);
    EXPECT_EQ(read.result, std::unexpected(ProofError::wrong_key()));
    // Chunk 0 fails before any media chunk, so no media reached the sink.
    EXPECT_EQ(read.sink, "");
  }
}

TEST(ReadProof, ChecksWhatOnlyAForgerCanGetWrong) {
  TempDir dir;
  // The geometry of kReadMedia in chunks of 4, so only the digest differs from a real file.
  MetaFields fields{.plain_chunk_bytes = 4,
                    .chunks = 6,
                    .media_len = 17,
                    .salt = std::vector<std::uint8_t>(16, 7),
                    .iterations = 1,
                    .media_sha256 = std::string(64, '0')};
  // A canonical meta whose digest is well formed but not that of kReadMedia.
  const std::string wrong_digest = *canonical_json(build_meta(fields, "text/plain", std::nullopt));
  const struct {
    const char* name;
    ForgedProof recipe;
    ProofError error;
  } cases[] = {
      {"media digest",
       {.meta_text = wrong_digest, .media = std::string(kReadMedia)},
       ProofError::integrity("media digest")},
      {"inner meta",
       {.meta_text = wrong_digest, .inner_text = "title", .media = std::string(kReadMedia)},
       ProofError::malformed("inner meta")},
      {"inner meta with a NUL byte",
       {.meta_text = wrong_digest, .inner_text = std::string("{}\0junk", 7), .media = std::string(kReadMedia)},
       ProofError::malformed("inner meta")},
      {"inner meta after a byte order mark",
       {.meta_text = wrong_digest, .inner_text = "\xef\xbb\xbf{}", .media = std::string(kReadMedia)},
       ProofError::malformed("inner meta")},
  };
  for (const auto& test : cases) {
    write_file(dir / "forged.qvrproof", forge_proof(test.recipe));
    // A sink is needed to see how much media came through before the failure.
    const auto read = read_fixture(dir / "forged.qvrproof", kFixtureKey, testing::ReadMode::UnbufferedWithSink);
    EXPECT_EQ(read.result, std::unexpected(test.error)) << test.name;
    // Every media chunk authenticated before the digest check, so the sink has them all.
    if (test.error.detail == "media digest") {
      // The inner-meta cases fail at chunk 0, before any media, so only the digest case is checked
      // for what the sink received.
      EXPECT_EQ(read.sink, kReadMedia);
    }
  }
}

TEST(ReadProof, EmptyMediaHasOnlyChunkZero) {
  TempDir dir;
  // Zero bytes of media make a single chunk, chunk 0, whatever the chunk size.
  const std::string empty = write_fixture(dir.path(), "", fast_options());
  write_file(dir / "empty.qvrproof", empty);
  const auto read = read_fixture(dir / "empty.qvrproof", kFixtureKey, testing::ReadMode::Buffered);
  ASSERT_TRUE(read.result);
  EXPECT_EQ(read.result->media_len, 0u);

  // Zero bytes need 0 media chunks plus chunk 0, which is 1, so a count of 2 breaks the geometry.
  write_file(dir / "two.qvrproof", with_meta(empty, [](auto& m) { m["chunking"]["chunks"] = 2; }));
  EXPECT_EQ(read_fixture(dir / "two.qvrproof", kFixtureKey, testing::ReadMode::Buffered).result,
            std::unexpected(ProofError::malformed("chunk geometry")));
}

TEST(ReadProof, SinkGetsMediaBeforeALateFailureAndItsOwnFailureIsIo) {
  TempDir dir;
  // The extra byte is found only after the last record, so every media chunk has authenticated and
  // reached the sink.
  write_file(dir / "appended.qvrproof", fixture(dir) + "x");
  const auto read = read_fixture(dir / "appended.qvrproof", kFixtureKey, testing::ReadMode::UnbufferedWithSink);
  EXPECT_EQ(read.result, std::unexpected(ProofError::malformed("trailing bytes")));
  // Each chunk reached the sink once and in order, so it holds all 17 bytes despite the failure.
  EXPECT_EQ(read.sink, kReadMedia);

  class FullDisk : public MediaSink {
   public:
    // Every write fails with the system's text.
    Status write(std::span<const std::uint8_t>) override { return fail("No space left on device (os error 28)"); }
  } full_disk;
  write_file(dir / "fixture.qvrproof", fixture(dir));
  auto fd = open_file(dir / "fixture.qvrproof", O_RDONLY);
  FileSource source(fd->get(), 0);
  // The sink's failure comes back as an io error carrying its text unchanged, not as damage to the
  // file.
  EXPECT_EQ(read_proof(source, kFixtureKey, &full_disk),
            std::unexpected(ProofError::io("No space left on device (os error 28)")));
}

TEST(ProofErrorText, NamesEachKind) {
  EXPECT_EQ(proof_error_text(ProofError::malformed("missing QVRPROOF header")),
            "This is not a readable proof package: missing QVRPROOF header");
  EXPECT_EQ(proof_error_text(ProofError::wrong_key()), "The unlock key does not open this proof package.");
  EXPECT_EQ(proof_error_text(ProofError::integrity("chunk 3")),
            "The proof package failed its integrity check: chunk 3");
  EXPECT_EQ(proof_error_text(ProofError::io("Input/output error (os error 5)")), "Input/output error (os error 5)");
}

}  // namespace
}  // namespace proof_format
