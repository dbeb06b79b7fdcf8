/*
 * Checks that a moved package's sealed original still decrypts and carries the expected media
 * digest, in two halves. check_moved_original opens the original's key from the key store on the
 * caller's thread and returns a closure. That closure can run later and reads the proof through
 * check_proof_digest. A folder with no proof file gets a closure that always succeeds.
 */
#include "moves/moved_original.h"

#include <fcntl.h>

#include <string>
#include <system_error>

#include "base/ascii.h"
#include "keys/original_key_file.h"
#include "original/original_texts.h"
#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/reader.h"
#include "proof_format/src/lib/streams.h"

namespace zd::moves {
namespace {

// Unbuffered: the reader asks for each record head and then each whole chunk, which then goes from the page cache
// straight into the chunk's buffer, copied once.
constexpr std::size_t kReadBufferBytes = 0;

// Each failure becomes one of three texts: a stopped read, any other read error with its own text
// appended, or a differing digest. The digest comparison is exact, so the caller lowercases
// `expected_sha256`.
Status check_proof_digest(const std::filesystem::path& proof, const std::string& unlock_key,
                          const std::string& expected_sha256, const proof_format::KeyDerivation& derivation) {
  auto file = proof_format::open_file(proof, O_RDONLY);
  if (!file) return fail(file.error());
  proof_format::FileSource source(file->get(), kReadBufferBytes);
  const auto opened = proof_format::read_proof(source, unlock_key, nullptr, derivation);
  // Stopped is tested before the general failure so that it gets its own text rather than the
  // prefixed error.
  if (!opened && opened.error().kind == proof_format::ProofErrorKind::Stopped) {
    return fail(std::string(kMovedOriginalStoppedText));
  }
  if (!opened) return fail(std::string(kMovedOriginalFailedPrefix) + proof_format::proof_error_text(opened.error()));
  if (opened->media_sha256 != expected_sha256) return fail(std::string(kMovedOriginalMismatchText));
  return {};
}

}  // namespace

Result<DeferredCheck> check_moved_original(KeyStore& store, const std::filesystem::path& package_folder,
                                           std::string_view expected_sha256,
                                           const proof_format::KeyDerivation& derivation) {
  auto proof = package_folder / original::kProofFileName;
  std::error_code error;
  // Any error while checking the proof's type also lands here and counts as nothing to check.
  if (!std::filesystem::is_regular_file(proof, error)) return DeferredCheck([] { return Status{}; });
  auto unlock_key = open_original_key(store, package_folder);
  if (!unlock_key) return fail(std::move(unlock_key.error()));
  // The closure holds its own path, key, lowered digest and derivation, so it never touches the
  // store.
  return DeferredCheck([proof = std::move(proof), key = std::move(*unlock_key), expected = ascii_lower(expected_sha256),
                        derivation] { return check_proof_digest(proof, key, expected, derivation); });
}

}  // namespace zd::moves
