// The files in testdata/ pin every byte the writer produces and show that the format travels both ways.
// plain.qvrproof and signed.qvrproof were made by write_proof; a separate implementation of the format
// opened them and, given the same inputs, wrote plain.qvrproof byte for byte. foreign.qvrproof comes from
// that implementation alone.

#include <cryptopp/aes.h>
#include <cryptopp/gcm.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/hex.h"
#include "proof_format/src/lib/proof_file.h"
#include "proof_format/src/lib/writer.h"
#include "proof_format/src/sign/manifest.h"
#include "proof_format/src/sign/verify_report.h"
#include "proof_format/src/testing/proof_fixture.h"

namespace proof_format {
namespace {

using testing::read_file;
using testing::TempDir;

// The directory comes from the PROOF_FORMAT_TESTDATA_DIR definition given at build time.
const std::filesystem::path kTestData = PROOF_FORMAT_TESTDATA_DIR;
constexpr std::string_view kGoldenKey = "golden key";
// These are the exact outer meta bytes of plain.qvrproof: keys sorted with no white space. Its
// SHA-256 ends every chunk's associated data. With 8-byte chunks, the 34 media bytes make five
// media chunks, which with the inner meta gives the six listed.
constexpr std::string_view kMeta =
    R"({"chunking":{"aad":"qvrproof-v2-aad","chunks":6,"nonce":"counter-v1","plain_chunk_bytes":8},)"
    R"("cipher":"aes-256-gcm",)"
    R"("kdf":{"alg":"pbkdf2-hmac-sha256","iterations":1000,"salt_b64":"AAECAwQFBgcICQoLDA0ODw=="},)"
    R"("media":{"len":34,"mime":"text/plain",)"
    R"("sha256":"5346c97e4d28d8281496281c3be5b7eb3adefdc00358e179683bea5940698563"},)"
    R"("v":2})";

// Fixes the inputs the writer would otherwise draw at random (the unlock key and salt) so its
// output is reproducible byte for byte. The 8-byte chunks split the media into several records.
WriteOptions golden_options() {
  WriteOptions options("text/plain", "Golden", "media.txt");
  options.description = "Fixed bytes for format tests.";
  options.plain_chunk_bytes = 8;
  options.unlock_key = std::string(kGoldenKey);
  options.iterations = 1000;
  options.salt.emplace();
  // The salt is bytes 0 to 15 in order.
  for (std::uint8_t i = 0; i < 16; ++i) (*options.salt)[i] = i;
  return options;
}

// A manifest signed with a fixed signing key over the same media length, digest and MIME type as
// kMeta, so signed.qvrproof can be rebuilt exactly.
nlohmann::json golden_record() {
  SigningKeyBytes key{};
  key.back() = 1;
  const auto manifest =
      build_manifest("2024-05-01T10:20:30.123Z", 34, "5346c97e4d28d8281496281c3be5b7eb3adefdc00358e179683bea5940698563",
                     "text/plain", *signer_address(key));
  return *sign_manifest(key, *manifest);
}

// Reads any number of bytes as a big-endian unsigned value: the bytes 00 00 01 47 give 0x147 =
// 327.
std::uint64_t big_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (const char c : bytes) value = value << 8 | static_cast<std::uint8_t>(c);
  return value;
}

// Opens a proof file with Crypto++ instead of OpenSSL, building every associated datum from the layout by
// hand; answers the inner meta and the media.
std::pair<std::string, std::string> open_independently(const std::string& file, std::string_view unlock_key) {
  // The meta length follows the 8-byte magic and the 2-byte version at offset 10. The meta itself
  // starts at 14, the header size.
  const std::size_t meta_len = big_endian(std::string_view(file).substr(10, 4));
  const std::string meta_text = file.substr(14, meta_len);
  const auto meta = nlohmann::json::parse(meta_text);
  const auto salt = *zd::base64_decode(meta["kdf"]["salt_b64"].get<std::string>());

  CryptoPP::byte key[32];
  CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256>().DeriveKey(
      key, sizeof key, 0, reinterpret_cast<const CryptoPP::byte*>(unlock_key.data()), unlock_key.size(), salt.data(),
      salt.size(), meta["kdf"]["iterations"].get<unsigned>());
  // Each chunk's associated data ends with this digest of the exact meta text, which ties every
  // chunk to this header.
  CryptoPP::byte meta_digest[32];
  CryptoPP::SHA256().CalculateDigest(meta_digest, reinterpret_cast<const CryptoPP::byte*>(meta_text.data()), meta_len);

  const std::uint64_t chunks = meta["chunking"]["chunks"];
  const std::uint64_t chunk_bytes = meta["chunking"]["plain_chunk_bytes"];
  std::string inner;
  std::string media;
  std::size_t at = 14 + meta_len;
  for (std::uint64_t index = 0; index < chunks; ++index) {
    // Record layout: a 4-byte length, the nonce at +4, the tag at +16, then the ciphertext at +32.
    const std::size_t length = big_endian(std::string_view(file).substr(at, 4));
    const std::string nonce = file.substr(at + 4, 12);
    const std::string tag = file.substr(at + 16, 16);
    const std::string ciphertext = file.substr(at + 32, length);
    // Nonces are a plain counter: eleven zero bytes and then the index as one byte, which covers
    // the indexes in these files.
    EXPECT_EQ(nonce, std::string(4, '\0') + std::string(7, '\0') + static_cast<char>(index));

    // The associated data is built field by field: magic 8, version 2, index 4, chunk count 4,
    // kind 1, plaintext offset 8, length 4, meta digest 32. That totals 63 bytes, matching
    // kAadBytes.
    std::string aad = "QVRPROOF";
    const auto put = [&aad](std::uint64_t value, int bytes) {
      for (int i = bytes - 1; i >= 0; --i) aad += static_cast<char>(value >> (8 * i));
    };
    put(2, 2);
    put(index, 4);
    put(chunks, 4);
    put(index == 0 ? 0 : 1, 1);
    // Media chunk k starts at (k-1)*chunk_bytes in the media: with 8-byte chunks, chunk 3 starts
    // at 16. The inner meta chunk gets kind 0 and offset 0.
    put(index == 0 ? 0 : (index - 1) * chunk_bytes, 8);
    put(length, 4);
    aad.append(reinterpret_cast<const char*>(meta_digest), 32);

    std::string plaintext(length, '\0');
    const auto bytes = [](const std::string& s) { return reinterpret_cast<const CryptoPP::byte*>(s.data()); };
    CryptoPP::GCM<CryptoPP::AES>::Decryption gcm;
    gcm.SetKeyWithIV(key, sizeof key, bytes(nonce), nonce.size());
    EXPECT_TRUE(gcm.DecryptAndVerify(reinterpret_cast<CryptoPP::byte*>(plaintext.data()), bytes(tag), 16, bytes(nonce),
                                     12, bytes(aad), aad.size(), bytes(ciphertext), length))
        << "chunk " << index;
    (index == 0 ? inner : media) += plaintext;
    // The next record begins after this one's 32-byte head and ciphertext. Ending exactly at the
    // file size below shows that no bytes trail the last record.
    at += 32 + length;
  }
  EXPECT_EQ(at, file.size());
  return {inner, media};
}

// Both files are rebuilt from the fixed options, and the second also carries the signed record.
// Any change in the writer's bytes or meta layout then shows up as a mismatch.
TEST(GoldenFiles, WriterReproducesThemByteForByte) {
  TempDir dir;
  auto options = golden_options();
  ASSERT_TRUE(write_proof(kTestData / "media.txt", dir / "plain.qvrproof", options));
  EXPECT_EQ(read_file(dir / "plain.qvrproof"), read_file(kTestData / "plain.qvrproof"));
  options.proof = golden_record();
  ASSERT_TRUE(write_proof(kTestData / "media.txt", dir / "signed.qvrproof", options));
  EXPECT_EQ(read_file(dir / "signed.qvrproof"), read_file(kTestData / "signed.qvrproof"));
}

TEST(GoldenFiles, LayoutReadsAsDocumented) {
  const std::string file = read_file(kTestData / "plain.qvrproof");
  // The 14 header bytes in hex: the magic, the u16 version 2 and the u32 meta length.
  EXPECT_EQ(zd::to_hex({reinterpret_cast<const std::uint8_t*>(file.data()), 14}),
            "51565250524f4f46"
            "0002"
            "00000147");
  EXPECT_EQ(file.substr(14, kMeta.size()), kMeta);
  // Six records: the 57-byte inner meta, four media chunks of 8 bytes and one of 2.
  const auto parts = testing::split_proof(file);
  std::vector<std::size_t> lengths;
  for (const auto& record : parts.records) lengths.push_back(record.size() - 32);
  // GCM ciphertext is as long as its plaintext, so these are the chunk sizes: 92 for the inner
  // meta, then 8+8+8+8+2 = 34 media bytes.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{92, 8, 8, 8, 8, 2}));
  // The total is the header, the meta, six 32-byte record heads, then 92 + 34 ciphertext bytes.
  EXPECT_EQ(file.size(), 14 + kMeta.size() + 6 * 32 + 92 + 34);
}

TEST(GoldenFiles, OpenWithAnIndependentImplementation) {
  for (const char* name : {"plain.qvrproof", "signed.qvrproof"}) {
    // The signed file must open the same way, since opening only reads the kdf and chunking
    // members of the outer meta.
    const auto [inner, media] = open_independently(read_file(kTestData / name), kGoldenKey);
    EXPECT_EQ(inner, R"({"description":"Fixed bytes for format tests.","download_name":"media.txt","title":"Golden"})");
    EXPECT_EQ(media, read_file(kTestData / "media.txt"));
  }
}

TEST(GoldenFiles, ReaderOpensAFileWrittenElsewhere) {
  // Iteration count 0, the empty unlock key, an 8-byte salt, one-byte chunks, and an inner meta in plain JSON.
  const auto read = testing::read_fixture(kTestData / "foreign.qvrproof", "", testing::ReadMode::UnbufferedWithSink);
  ASSERT_TRUE(read.result) << proof_error_text(read.result.error());
  EXPECT_EQ(read.sink, "h\xc3\xa9llo");
  EXPECT_EQ(read.result->meta["kdf"]["iterations"], 0);
  EXPECT_EQ(read.result->inner["title"], "Foreign");
  EXPECT_EQ(testing::read_fixture(kTestData / "foreign.qvrproof", " ", testing::ReadMode::Buffered).result,
            std::unexpected(ProofError::wrong_key()));
}

TEST(GoldenFiles, SignedFileVerifies) {
  const auto read = testing::read_fixture(kTestData / "signed.qvrproof", kGoldenKey, testing::ReadMode::Buffered);
  ASSERT_TRUE(read.result);
  EXPECT_EQ(read.result->meta["proof"]["owner_signature"],
            "0x05aebb642a3ebef3af245298c9c7810df147ef249133b221fa02ceb6abfe398d"
            "13fb693a07fcd74b58d3a6df53451c2018f2254d6d445f42cb6074417376872f1c");
  const auto rows = verify_report(read.result->meta, std::nullopt);
  EXPECT_EQ(rows[0].status, "confirmed");
  EXPECT_EQ(rows[1],
            (CheckRow{"Signature", "confirmed", "Signature recovers to 0x7e5f4552091a69125d5dfcb7b8c2659029395bdf."}));
  EXPECT_EQ(rows[2].status, "absent");
}

}  // namespace
}  // namespace proof_format
