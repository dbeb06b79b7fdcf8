/*
 * Builds a sealed package for tests with the program's own writers. It hashes the media from a
 * scratch file, then seals three small records under a random 32-byte package key. It can also
 * write the encrypted original, with its key wrapped in the store. Any failing step throws
 * std::runtime_error through must, so a test stops at the first writer that fails.
 */
#include "moves/testing/test_packages.h"

#include <stdexcept>

#include "base/testing/temp_dir.h"
#include "keys/original_key_file.h"
#include "keys/secure_random.h"
#include "original/original_texts.h"
#include "package/package_envelope.h"
#include "package/package_format.h"
#include "package/package_key.h"
#include "package/package_zip.h"
#include "proof_format/src/lib/writer.h"
#include "util/file_digest.h"

namespace zd::moves::testing {
namespace {

// Unwraps a Result or throws with `what` naming the failed step, so the builder reads as a
// straight sequence.
template <class T>
T must(Result<T> result, const char* what) {
  if (!result) throw std::runtime_error(std::string(what) + ": " + result.error());
  return std::move(*result);
}

void must(Status status, const char* what) {
  if (!status) throw std::runtime_error(std::string(what) + ": " + status.error());
}

}  // namespace

archive::Asset write_test_package(KeyStore& store, const std::filesystem::path& folder, archive::Asset asset,
                                  const std::string& media, bool with_original) {
  std::filesystem::create_directories(folder);
  // The media goes through a file because both the digest and the proof writer read from a path.
  const zd::testing::TempDir scratch;
  const auto source = scratch / asset.filename;
  zd::testing::write_file(source, media);
  const FileDigest digest = must(sha256_file(source), "digest");
  // Size and digest come from `media` itself, so the manifest and the returned asset agree with
  // what was written.
  asset.byte_size = digest.byte_count;
  asset.sha256 = digest.sha256_hex;

  const PackageRecords records{.manifest = {{"assetId", asset.id}, {"sha256", asset.sha256}},
                               .certificate = {{"filename", asset.filename}},
                               .receipt = {{"sealedAt", asset.sealed_at}}};
  const auto zip = must(zip_package(records), "zip");
  const auto key = *secure_random_bytes(32);
  const auto envelope = must(seal_envelope(key, zip), "envelope");
  zd::testing::write_file(folder / kPackageEnvelopeFileName, std::string(envelope.begin(), envelope.end()));
  must(write_package_key(folder, key), "package key");

  if (with_original) {
    proof_format::WriteOptions options(asset.mime_type, asset.filename, asset.filename);
    options.iterations = 1;  // the key derivation is not what these tests look at
    const auto written = must(proof_format::write_proof(source, folder / original::kProofFileName, options), "proof");
    must(write_original_key(store, folder, written.unlock_key), "original key");
  }
  return asset;
}

}  // namespace zd::moves::testing
