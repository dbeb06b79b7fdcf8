/*
 * Builds a restore's package folders in hidden staging folders, one per storage folder, and
 * renames them all into place together. stage() makes its staging folder lazily through
 * staging_for(), which writes the restore journal and records the folder's name and token digest
 * before the folder exists. place_all() first checks that every destination is free, then journals
 * every package with its mark, and only then renames each one into place. The destructor removes
 * placed packages unless keep() was called, removes every staging folder, and drops the journal
 * only if every removal succeeded. The calls are expected in the order stage, flush_staged,
 * place_all, still_reached, keep.
 */
#include "backup/package_staging.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "archive/assets_folder.h"
#include "archive/package_dirs.h"
#include "backup/backup_format.h"
#include "backup/restore_journal.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "keys/secure_random.h"
#include "package/package_envelope.h"
#include "package/package_format.h"
#include "package/package_key.h"
#include "util/direct_file.h"
#include "util/folder_below.h"
#include "util/no_replace_rename.h"
#include "util/tree_removal.h"
#include "util/uuid.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

// Each staging folder is named by this dot-prefixed text followed by a fresh UUID.
constexpr std::string_view kStagingPrefix = ".restore-";
// The length in bytes of the random package key that write_new_package makes.
constexpr std::size_t kPackageKeyBytes = 32;

// The hook is a function-local static, so it exists on first use and is shared by every run in the
// process; it stays empty unless a test sets it.
std::function<void(std::string_view step)>& steps_told() {
  static std::function<void(std::string_view step)> told;
  return told;
}

// Does nothing when no hook is set.
void tell(std::string_view step) {
  if (steps_told()) steps_told()(step);
}

}  // namespace

// Each remove_folder call comes before `&& removed`, so every removal is still attempted after an
// earlier one has failed.
PackageStaging::~PackageStaging() {
  bool removed = true;
  if (!kept_) {
    for (const Placed& package : placed_) {
      removed = package.staging->assets.remove_folder(package.name, package.identity).has_value() && removed;
    }
  }
  for (const auto& [storage_folder, staging] : staging_) {
    removed = staging->assets.remove_folder(staging->name, staging->identity).has_value() && removed;
    // An assets folder this run made goes again, only while empty.
    if (!kept_ && staging->assets_made) {
      (void)::unlinkat(staging->assets.storage_descriptor(), std::string(archive::kAssetsFolderName).c_str(),
                       AT_REMOVEDIR);
    }
  }
  // What could not be removed stays journalled for the next run.
  if (journal_ && removed) drop_restore_journal(*journal_);
}

// The journal is written only on first need, and later calls return the same path. A failed write
// leaves journal_ empty, so the next call tries again.
Result<fs::path> PackageStaging::journal() {
  if (!journal_) {
    auto written = write_restore_journal(root_);
    if (!written) return fail(std::move(written.error()));
    journal_ = std::move(*written);
  }
  return *journal_;
}

// A package folder is mapped to its storage folder, and one Staging is kept per storage folder, so
// packages that share a drive share a staging folder.
Result<PackageStaging::Staging*> PackageStaging::staging_for(const fs::path& package_folder,
                                                             const std::string& archive_id) {
  auto storage_folder = archive::storage_folder_of_package(root_, package_folder);
  if (!storage_folder) return fail(std::string(archive::kPackageNotInArchiveText));
  if (const auto found = staging_.find(*storage_folder); found != staging_.end()) return found->second.get();
  auto journalled = journal();
  if (!journalled) return fail(std::move(journalled.error()));
  // A first open that succeeds with no descriptor means the assets folder is not there; the reopen
  // with the default last argument then stands, and assets_made lets the destructor remove that
  // folder again once it is empty.
  auto assets = archive::AssetsFolder::open_for_work(root_, *storage_folder, archive_id, false);
  const bool assets_made = assets && assets->descriptor() < 0;
  if (assets_made) assets = archive::AssetsFolder::open_for_work(root_, *storage_folder, archive_id);
  if (!assets) return fail(std::move(assets.error()));
  auto place = assets->recorded_place();
  if (!place) return fail(std::move(place.error()));
  const std::string name = std::string(kStagingPrefix) + new_uuid_v4();
  // The token's digest goes into the journal and the token itself into the new folder, so that the
  // record and the folder it names can be matched.
  const FolderToken token = new_folder_token();
  // Named in the journal with its token before it is made, so that a kill in between leaves nothing no record names.
  if (auto recorded = record_staging_folder(*journalled, {*place, archive_id, name, token.digest}); !recorded) {
    return fail(std::move(recorded.error()));
  }
  if (auto made = assets->make_folder(name); !made) return fail(std::move(made.error()));
  // The new folder is opened below the open assets folder, not by path, so that its identity and
  // token belong to the very folder that was just made.
  FileDescriptor folder = open_folder_below(assets->descriptor(), name);
  const auto identity = folder.valid() ? identity_of_open(folder.get()) : std::nullopt;
  if (!identity || !write_folder_token(folder.get(), token)) return fail(last_system_error_text());
  auto staging = std::make_unique<Staging>(
      Staging{std::move(*assets), assets_made, name, *identity, std::move(folder)});
  // Each Staging is held by a unique_ptr, so the pointer returned here and the pointers kept in
  // placed_ stay valid as the map grows.
  return staging_.emplace(*storage_folder, std::move(staging)).first->second.get();
}

// mkdirat fails when the name already exists, so two packages with the same folder name in one
// storage folder cannot share a staging entry.
Result<fs::path> PackageStaging::stage(const fs::path& package_folder, const std::string& archive_id) {
  auto staging = staging_for(package_folder, archive_id);
  if (!staging) return fail(std::move(staging.error()));
  const std::string name = package_folder.filename().native();
  if (::mkdirat((*staging)->folder.get(), name.c_str(), 0700) != 0) return fail(last_system_error_text());
  tell("staged");
  return path_in_open_folder((*staging)->folder.get(), name);
}

// syncfs flushes the whole file system that holds each staging folder, with one call per storage
// folder rather than one per file.
Status PackageStaging::flush_staged() const {
  for (const auto& [storage_folder, staging] : staging_) {
    if (::syncfs(staging->folder.get()) != 0) return fail(last_system_error_text());
  }
  return {};
}

// The work runs in three passes (check every package, journal every package, rename every
// package), so a taken place stops the run before anything is written. An empty span returns
// before any journal is written.
Status PackageStaging::place_all(std::span<const StagedPlacement> packages) {
  if (packages.empty()) return {};
  std::vector<std::pair<Staging*, FileIdentity>> placing;
  for (const StagedPlacement& package : packages) {
    const auto storage_folder = archive::storage_folder_of_package(root_, package.placed);
    const auto staging = storage_folder ? staging_.find(*storage_folder) : staging_.end();
    // The placed folder's name must equal the asset id, because the rename uses the asset id as
    // both its source and its target name.
    if (staging == staging_.end() || package.placed.filename() != package.asset_id) {
      return fail(std::string(archive::kPackageNotInArchiveText));
    }
    // A place already taken, another Archive's package in a storage folder they share included, stops the run
    // before anything is placed.
    if (staging->second->assets.identity_of(package.asset_id)) {
      return fail(already_holds_package_text(package.placed.native()));
    }
    // The staged package's identity is taken before the rename, and the rename keeps the inode, so
    // the destructor can match the placed folder.
    const auto identity = identity_at(staging->second->folder.get(), package.asset_id);
    if (!identity) return fail(last_system_error_text());
    placing.emplace_back(staging->second.get(), *identity);
  }
  auto journalled = journal();
  if (!journalled) return fail(std::move(journalled.error()));
  for (std::size_t i = 0; i < packages.size(); ++i) {
    const Staging& staging = *placing[i].first;
    auto place = staging.assets.recorded_place();
    if (!place) return fail(std::move(place.error()));
    const auto mark = archive::package_mark(staging.folder.get(), packages[i].asset_id);
    if (!mark) return fail(std::string(archive::kPackageNotInArchiveText));
    if (auto recorded =
            record_placed_package(*journalled, {std::move(*place), packages[i].archive_id, packages[i].asset_id, *mark});
        !recorded) {
      return recorded;
    }
  }
  tell("journalled");
  for (std::size_t i = 0; i < packages.size(); ++i) {
    const auto& [staging, identity] = placing[i];
    const std::string& id = packages[i].asset_id;
    // rename_no_replace returns an errno value. EEXIST here means the place was taken after the
    // check; the packages placed before it are already in placed_, so the destructor removes them.
    const int failed = rename_no_replace(staging->folder.get(), id.c_str(), staging->assets.descriptor(), id.c_str());
    if (failed == EEXIST) return fail(already_holds_package_text(packages[i].placed.native()));
    if (failed != 0) return fail(system_error_text(failed));
    placed_.push_back({staging, id, identity});
    tell("placed");
  }
  // Each assets folder is synced so that the renames survive a power loss.
  for (const auto& [storage_folder, staging] : staging_) {
    if (auto synced = staging->assets.sync(); !synced) return synced;
  }
  return {};
}

// Every assets folder with a staging folder is checked, not only those that received a placed
// package.
Status PackageStaging::still_reached() const {
  for (const auto& [storage_folder, staging] : staging_) {
    if (auto reached = staging->assets.still_reached(); !reached) return reached;
  }
  return {};
}

// After keep(), the destructor leaves the placed packages where they are.
void PackageStaging::keep() {
  kept_ = true;
  tell("kept");
}

// Replaces the hook for every later run in the process.
void tell_staging_steps_for_tests(std::function<void(std::string_view step)> told) { steps_told() = std::move(told); }

// The key file is written before the envelope; neither write is flushed here.
Status write_new_package(const fs::path& folder, std::span<const std::uint8_t> zip) {
  const auto key = secure_random_bytes(kPackageKeyBytes);
  if (!key) return fail("The package key could not be made.");
  if (auto written = write_staged_package_key(folder, *key); !written) return written;
  auto envelope = seal_envelope(*key, zip);
  if (!envelope) return fail(std::move(envelope.error()));
  return write_file_directly(folder / kPackageEnvelopeFileName, *envelope);
}

}  // namespace zd::backup
