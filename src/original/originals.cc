/*
 * Locates, writes and opens an asset's encrypted original: a proof file and a key file side by
 * side in the asset's package folder. seal_original writes the proof from a source and checks it
 * by reading it back. It then compares the proof's media digest with the expected one, stores the
 * unlock key through the key store and reopens it. Once the proof exists, each later failure
 * removes what was written. extract_original finds the proof through the package folder, opens the
 * key the same way and decrypts the media to a destination.
 */
#include "original/originals.h"

#include <fcntl.h>

#include <optional>
#include <system_error>

#include "archive/package_dirs.h"
#include "base/ascii.h"
#include "base/system_error.h"
#include "keys/original_key_file.h"
#include "keys/original_key_format.h"
#include "original/original_texts.h"
#include "original/remove_quietly.h"
#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/proof_file.h"
#include "proof_format/src/lib/writer.h"
#include "util/safe_id.h"

namespace zd::original {
namespace {

// Decrypted copies are readable by their owner only.
constexpr mode_t kPlainCopyMode = 0600;

}  // namespace

// Fails with package_dir's text when the id leads to no package folder; whether the proof exists
// is left to the caller.
Result<std::filesystem::path> original_proof_path(const std::filesystem::path& root, std::string_view asset_id) {
  const auto folder = archive::package_dir(root, asset_id);
  if (!folder) return fail(folder.error());
  return *folder / kProofFileName;
}

// An id that is_safe_id refuses gets the not-in-Archive text before any path is built from it.
Result<std::string> open_asset_original_key(KeyStore& store, const std::filesystem::path& root,
                                            std::string_view asset_id) {
  if (!is_safe_id(asset_id)) return fail(std::string(archive::kPackageNotInArchiveText));
  const auto folder = archive::package_dir(root, asset_id);
  if (!folder) return fail(folder.error());
  return open_original_key(store, *folder);
}

Result<std::string> seal_original(KeyStore& store, const std::filesystem::path& package_folder,
                                  const SealRequest& request) {
  if (!is_safe_id(request.asset_id)) return fail(std::string(archive::kPackageNotInArchiveText));
  std::error_code error;
  std::filesystem::create_directories(package_folder, error);
  if (error) return fail(system_error_text(error));

  const auto proof = package_folder / kProofFileName;
  const auto key_file = package_folder / kOriginalKeyFileName;
  proof_format::WriteOptions options(std::string(request.mime_type), std::string(request.filename),
                                     std::string(request.filename));
  // The proof is read back as it is written, from the page cache.
  std::optional<std::string> check_failure;
  // Records the read-back's own error so the failure below can tell a stopped check from a failed
  // write.
  options.check_written = [&check_failure](proof_format::ByteSource& written, std::string_view unlock_key) {
    auto checked = proof_format::check_proof(written, unlock_key);
    if (!checked) check_failure = checked.error();
    return checked;
  };
  const auto written = proof_format::write_proof(request.source, proof, options);
  // The read-back also fails when the writing stops short; its text stands alone only when it stopped the seal.
  if (!written) {
    // When the check's text equals write_proof's error, that text is returned as it is; any other
    // error gets the not-sealed prefix in front of it.
    return fail(check_failure == written.error() ? *check_failure
                                                 : std::string(kOriginalNotSealedPrefix) + written.error());
  }
  // Compared against the lower-cased expected digest, so an upper-case hex digest from the caller
  // still matches.
  if (written->media_sha256 != ascii_lower(request.expected_sha256)) {
    remove_quietly(proof);
    return fail(std::string(kOriginalMismatchText));
  }
  // A proof without a key that opens it is of no use to anyone, so every failure from here removes it.
  if (auto stored = write_original_key(store, package_folder, written->unlock_key); !stored) {
    remove_quietly(proof);
    return fail(stored.error());
  }
  // Reading the key back catches a store that accepted the key but yields something else; both
  // files then go, so no unusable pair is left.
  const auto reopened = open_original_key(store, package_folder);
  if (!reopened || *reopened != written->unlock_key) {
    remove_quietly(proof);
    remove_quietly(key_file);
    return fail(reopened ? std::string(kOriginalKeyNotOpenedText) : reopened.error());
  }
  return written->unlock_key;
}

Result<proof_format::Opened> extract_original(KeyStore& store, const std::filesystem::path& root,
                                              std::string_view asset_id, const std::filesystem::path& destination,
                                              const proof_format::KeyDerivation& derivation) {
  const auto proof = original_proof_path(root, asset_id);
  if (!proof) return fail(proof.error());
  std::error_code error;
  // A missing proof, or anything that is not a regular file, is answered as not in this Archive
  // rather than as an open error.
  if (!std::filesystem::is_regular_file(*proof, error)) return fail(std::string(kOriginalNotInArchiveText));
  const auto key = open_asset_original_key(store, root, asset_id);
  if (!key) return fail(key.error());
  auto file = proof_format::open_file(*proof, O_RDONLY);
  if (!file) return fail(file.error());
  // The decrypted copy gets mode 0600; derivation is passed through, so the caller bounds key
  // derivation or stops it.
  return proof_format::extract_proof_media(std::move(*file), *key, destination, kPlainCopyMode, derivation);
}

}  // namespace zd::original
