#include "original/migration.h"

#include <fcntl.h>

#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "archive/package_dirs.h"
#include "base/ascii.h"
#include "keys/original_key_file.h"
#include "keys/original_key_format.h"
#include "original/checked_originals.h"
#include "original/original_lock.h"
#include "original/original_texts.h"
#include "original/originals.h"
#include "original/remove_quietly.h"
#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/reader.h"
#include "proof_format/src/lib/streams.h"
#include "util/file_digest.h"
#include "util/safe_file_name.h"
#include "util/safe_id.h"

namespace zd::original {
namespace {

constexpr std::size_t kCheckBufferBytes = 1024 * 1024;

bool is_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Whether the encrypted pair opens and passes every check; a stopped derivation leaves that unknown.
Result<bool> pair_checks(KeyStore& store, const std::filesystem::path& package_folder,
                         const std::filesystem::path& proof, const proof_format::KeyDerivation& derivation) {
  const auto key = open_original_key(store, package_folder);
  if (!key) return false;
  auto file = proof_format::open_file(proof, O_RDONLY);
  if (!file) return false;
  proof_format::FileSource source(file->get(), kCheckBufferBytes);
  const auto opened = proof_format::read_proof(source, *key, nullptr, derivation);
  if (!opened && opened.error().kind == proof_format::ProofErrorKind::Stopped) {
    return fail(proof_format::proof_error_text(opened.error()));
  }
  return opened.has_value();
}

Result<bool> migrate_in_folder(KeyStore& store, const std::filesystem::path& package_folder,
                               const archive::Asset& asset, const proof_format::KeyDerivation& derivation) {
  const auto proof = package_folder / kProofFileName;
  const auto key_file = package_folder / kOriginalKeyFileName;
  const auto plain_folder = package_folder / kPlainFolderName;
  const auto plain = plain_folder / safe_file_name(asset.filename);
  // Most packages hold no plain copy: one look tells, where the pair would take two more.
  if (!is_file(plain)) return false;

  bool failed_pair = false;
  if (is_file(proof) && is_file(key_file)) {
    const auto checks = pair_checks(store, package_folder, proof, derivation);
    if (!checks) return fail(checks.error());
    if (*checks) {
      remove_quietly(plain);
      return false;
    }
    failed_pair = true;
  }
  const auto digest = sha256_file(plain);
  if (!digest) return fail(digest.error());
  // A plain copy that no longer matches keeps everything as it is, a failed pair included.
  if (digest->sha256_hex != ascii_lower(asset.sha256)) return fail(std::string(kOriginalMismatchText));
  if (failed_pair) {
    remove_quietly(proof);
    remove_quietly(key_file);
  }
  const auto sealed = seal_original(store, package_folder,
                                    SealRequest{.asset_id = asset.id,
                                                .source = plain,
                                                .mime_type = asset.mime_type,
                                                .filename = asset.filename,
                                                .expected_sha256 = asset.sha256});
  if (!sealed) return fail(sealed.error());
  remove_quietly(plain);
  std::error_code error;
  if (std::filesystem::is_empty(plain_folder, error) && !error) remove_quietly(plain_folder);
  return true;
}

}  // namespace

Result<bool> migrate_plain_original(KeyStore& store, const std::filesystem::path& root, const archive::Asset& asset,
                                    const proof_format::KeyDerivation& derivation) {
  if (!is_safe_id(asset.id)) return fail(std::string(archive::kPackageNotInArchiveText));
  const auto package_folder = archive::package_dir(root, asset.id);
  if (!package_folder) return fail(package_folder.error());
  auto migrated = migrate_in_folder(store, *package_folder, asset, derivation);
  // A plain copy left behind (a restored asset whose id a listing once checked) is looked at again by every listing.
  if (!migrated) uncheck_original(root, asset.id);
  return migrated;
}

void migrate_listed_originals(KeyStore& store, const std::filesystem::path& root, const archive::ArchiveIndex& snapshot,
                              const proof_format::KeyDerivation& derivation) {
  const std::lock_guard lock(ORIGINAL_LOCK);
  const CheckedOriginals checked(root);
  std::size_t still_listed = 0;
  std::vector<std::string_view> newly_checked;
  archive::PackageFolders package_folders(root, snapshot.archives);
  for (const auto& asset : snapshot.assets) {
    if (checked.contains(asset.id)) {
      ++still_listed;
      continue;
    }
    const auto package_folder = package_folders.of(asset);
    if (package_folder && migrate_in_folder(store, *package_folder, asset, derivation)) newly_checked.push_back(asset.id);
  }
  if (newly_checked.empty() && still_listed == checked.size()) return;
  // Ids of assets no longer listed drop out.
  for (const auto& asset : snapshot.assets) {
    if (checked.contains(asset.id)) newly_checked.push_back(asset.id);
  }
  write_checked_originals(root, newly_checked);
}

}  // namespace zd::original
