#include "original/migration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive/assets_folder.h"
#include "archive/package_dirs.h"
#include "base/ascii.h"
#include "base/file_descriptor.h"
#include "base/system_error.h"
#include "keys/original_key_file.h"
#include "keys/original_key_format.h"
#include "original/checked_originals.h"
#include "original/original_lock.h"
#include "original/original_texts.h"
#include "original/originals.h"
#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/reader.h"
#include "proof_format/src/lib/streams.h"
#include "util/file_digest.h"
#include "util/folder_below.h"
#include "util/safe_file_name.h"
#include "util/safe_id.h"

namespace zd::original {
namespace {

constexpr std::size_t kCheckBufferBytes = 1024 * 1024;

// A regular file by that name, not a link to one.
bool holds_file(int folder, std::string_view name) {
  struct stat info {};
  return ::fstatat(folder, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// Whether the encrypted pair opens and passes every check; a stopped derivation leaves that unknown.
Result<bool> pair_checks(KeyStore& store, const std::filesystem::path& package_folder,
                         const proof_format::KeyDerivation& derivation) {
  const auto key = open_original_key(store, package_folder);
  if (!key) return false;
  auto file = proof_format::open_file(package_folder / kProofFileName, O_RDONLY);
  if (!file) return false;
  proof_format::FileSource source(file->get(), kCheckBufferBytes);
  const auto opened = proof_format::read_proof(source, *key, nullptr, derivation);
  if (!opened && opened.error().kind == proof_format::ProofErrorKind::Stopped) {
    return fail(proof_format::proof_error_text(opened.error()));
  }
  return opened.has_value();
}

// A legacy plain copy as the package holds it: a regular file in the package's own media folder, both reached
// without following a link and on the package's mount.
struct PlainCopy {
  FileDescriptor media;
  std::string name;
  FileDescriptor file;
  struct stat info {};
};

// None when the package holds no plain copy; an error when something not the program's stands in its way.
Result<std::optional<PlainCopy>> open_plain_copy(int package, const archive::Asset& asset) {
  PlainCopy plain;
  plain.media = open_folder_below(package, kPlainFolderName);
  if (!plain.media.valid()) {
    if (errno == ENOENT) return std::nullopt;
    return fail(archive::folder_opening_error_text(errno));
  }
  plain.name = safe_file_name(asset.filename);
  plain.file = FileDescriptor(::openat(plain.media.get(), plain.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // A link by that name is no copy of the program's.
  if (!plain.file.valid()) {
    if (errno == ENOENT || errno == ELOOP) return std::nullopt;
    return fail(last_system_error_text());
  }
  if (::fstat(plain.file.get(), &plain.info) != 0) return fail(last_system_error_text());
  if (!S_ISREG(plain.info.st_mode)) return std::nullopt;
  return plain;
}

// The copy goes, then its media folder once empty; either only while it is what was judged.
void remove_plain_copy(int package, const PlainCopy& plain) {
  if (!remove_judged_entry(plain.media.get(), plain.name, plain.info)) return;
  struct stat media {};
  if (::fstat(plain.media.get(), &media) == 0) (void)remove_judged_entry(package, kPlainFolderName, media);
}

// Works inside the package folder opened without following links: the pair is read and written, and the copy read,
// through the opened folders, and what is removed goes only while it is the file judged.
Result<bool> migrate_in_folder(KeyStore& store, const std::filesystem::path& root,
                               const std::filesystem::path& package_folder, const archive::Asset& asset,
                               const proof_format::KeyDerivation& derivation) {
  const auto package = archive::open_package_folder(root, package_folder);
  if (!package) return fail(package.error());
  if (!package->valid()) return false;
  auto plain = open_plain_copy(package->get(), asset);
  if (!plain) return fail(std::move(plain.error()));
  if (!*plain) return false;
  const auto digest = sha256_descriptor((*plain)->file.get());
  if (!digest) return fail(digest.error());
  // Only a copy of exactly the sealed original is the program's to remove; anything else there is the user's.
  const bool is_sealed_copy = digest->sha256_hex == ascii_lower(asset.sha256);

  const std::filesystem::path through = path_in_open_folder(package->get(), "");
  bool failed_pair = false;
  if (holds_file(package->get(), kProofFileName) && holds_file(package->get(), kOriginalKeyFileName)) {
    const auto checks = pair_checks(store, through, derivation);
    if (!checks) return fail(checks.error());
    if (*checks) {
      if (is_sealed_copy) remove_plain_copy(package->get(), **plain);
      return false;
    }
    failed_pair = true;
  }
  // A plain copy that no longer matches keeps everything as it is, a failed pair included.
  if (!is_sealed_copy) return fail(std::string(kOriginalMismatchText));
  if (failed_pair) {
    ::unlinkat(package->get(), std::string(kProofFileName).c_str(), 0);
    ::unlinkat(package->get(), std::string(kOriginalKeyFileName).c_str(), 0);
  }
  const auto sealed = seal_original(store, through,
                                    SealRequest{.asset_id = asset.id,
                                                .source = path_in_open_folder((*plain)->media.get(), (*plain)->name),
                                                .mime_type = asset.mime_type,
                                                .filename = asset.filename,
                                                .expected_sha256 = asset.sha256});
  if (!sealed) return fail(sealed.error());
  remove_plain_copy(package->get(), **plain);
  return true;
}

// The assets folders of the packages a listing looks into, each Archive's opened once with its mount: a first
// listing looks into every package.
class AssetsFolders {
 public:
  struct Opened {
    FileDescriptor folder;
    std::optional<std::uint64_t> mount;
  };

  // None where the folder could not be opened: its packages are then looked at one by one the careful way.
  const Opened* of(const std::filesystem::path& root, const archive::Asset& asset,
                   const std::filesystem::path& package_folder) {
    auto [at, made] = folders_.try_emplace(asset.archive_id);
    if (made) {
      at->second.folder = archive::open_assets_folder_of(root, package_folder);
      if (at->second.folder.valid()) at->second.mount = mount_id_of(at->second.folder.get());
    }
    return at->second.folder.valid() && at->second.mount ? &at->second : nullptr;
  }

 private:
  std::map<std::string, Opened, std::less<>> folders_;  // by Archive id
};

// True when two looks through the assets folder find what migrate_in_folder would find holding no plain copy: no
// package folder, or a real folder on the assets folder's mount with no media folder in it. Anything else is looked
// at the careful way.
bool surely_without_plain_copy(const AssetsFolders::Opened& assets, const std::string& asset_id) {
  struct statx package {};
  if (::statx(assets.folder.get(), asset_id.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MNT_ID, &package) != 0) {
    return errno == ENOENT;
  }
  if (!S_ISDIR(package.stx_mode) || (package.stx_mask & STATX_MNT_ID) == 0 || package.stx_mnt_id != *assets.mount) {
    return false;
  }
  struct stat media {};
  const std::string media_path = asset_id + "/" + std::string(kPlainFolderName);
  return ::fstatat(assets.folder.get(), media_path.c_str(), &media, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

}  // namespace

Result<bool> migrate_plain_original(KeyStore& store, const std::filesystem::path& root, const archive::Asset& asset,
                                    const proof_format::KeyDerivation& derivation) {
  if (!is_safe_id(asset.id)) return fail(std::string(archive::kPackageNotInArchiveText));
  const auto package_folder = archive::package_dir(root, asset.id);
  if (!package_folder) return fail(package_folder.error());
  auto migrated = migrate_in_folder(store, root, *package_folder, asset, derivation);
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
  AssetsFolders assets_folders;
  for (const auto& asset : snapshot.assets) {
    if (checked.contains(asset.id)) {
      ++still_listed;
      continue;
    }
    const auto package_folder = package_folders.of(asset);
    if (!package_folder) continue;
    const AssetsFolders::Opened* assets = assets_folders.of(root, asset, *package_folder);
    if ((assets != nullptr && surely_without_plain_copy(*assets, asset.id)) ||
        migrate_in_folder(store, root, *package_folder, asset, derivation)) {
      newly_checked.push_back(asset.id);
    }
  }
  if (newly_checked.empty() && still_listed == checked.size()) return;
  // Ids of assets no longer listed drop out.
  for (const auto& asset : snapshot.assets) {
    if (checked.contains(asset.id)) newly_checked.push_back(asset.id);
  }
  write_checked_originals(root, newly_checked);
}

}  // namespace zd::original
