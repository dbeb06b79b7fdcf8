#include "moves/moved_original.h"

#include <fcntl.h>

#include <system_error>

#include "base/ascii.h"
#include "keys/original_key_file.h"
#include "original/original_texts.h"
#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/reader.h"
#include "proof_format/src/lib/streams.h"

namespace zd::moves {
namespace {

constexpr std::size_t kReadBufferBytes = 1024 * 1024;

}  // namespace

Status check_moved_original(KeyStore& store, const std::filesystem::path& package_folder,
                            std::string_view expected_sha256) {
  const auto proof = package_folder / original::kProofFileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(proof, error)) return {};
  const auto unlock_key = open_original_key(store, package_folder);
  if (!unlock_key) return fail(unlock_key.error());
  auto file = proof_format::open_file(proof, O_RDONLY);
  if (!file) return fail(file.error());
  proof_format::FileSource source(file->get(), kReadBufferBytes);
  const auto opened = proof_format::read_proof(source, *unlock_key, nullptr);
  if (!opened) return fail(std::string(kMovedOriginalFailedPrefix) + proof_format::proof_error_text(opened.error()));
  if (opened->media_sha256 != ascii_lower(expected_sha256)) return fail(std::string(kMovedOriginalMismatchText));
  return {};
}

}  // namespace zd::moves
