#include "backup/restore.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "archive/collections.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "archive/record_reader.h"
#include "backup/backup_check.h"
#include "backup/backup_entry.h"
#include "backup/backup_format.h"
#include "backup/restore_files.h"
#include "backup/restored_package.h"
#include "base/ascii.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "keys/secure_random.h"
#include "package/package_envelope.h"
#include "package/package_format.h"
#include "package/package_key.h"
#include "util/atomic_file.h"
#include "util/safe_id.h"
#include "util/uuid.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;
using archive::ArchiveIndex;
using archive::Asset;

// Packages of a restore are built in "<assets folder>/.restore-<uuid>/<asset id>", on the drive they go to.
constexpr std::string_view kStagingPrefix = ".restore-";
constexpr std::size_t kPackageKeyBytes = 32;

void remove_all_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Staging folders that a restore killed part-way left behind in an assets folder.
void remove_left_staging(const fs::path& assets_folder) {
  std::error_code error;
  for (fs::directory_iterator entry(assets_folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().native().starts_with(kStagingPrefix)) remove_all_quietly(entry->path());
  }
}

struct StagedPackage {
  Asset asset;
  fs::path staged;
  fs::path placed;
  bool plain_copy = false;
};

// The folders one restore makes: removed again unless the restore is kept.
class RestoreRun {
 public:
  RestoreRun() = default;
  RestoreRun(const RestoreRun&) = delete;
  RestoreRun& operator=(const RestoreRun&) = delete;
  ~RestoreRun() {
    if (!kept_) {
      for (const fs::path& folder : placed_) remove_all_quietly(folder);
    }
    for (const auto& [assets_folder, staging] : staging_) remove_all_quietly(staging);
    if (!kept_) {
      std::error_code ignored;
      for (const fs::path& folder : made_) fs::remove(folder, ignored);  // only while empty
    }
  }

  // A new folder for building the package that is to become `package_folder`.
  Result<fs::path> stage(const fs::path& package_folder) {
    const fs::path assets_folder = package_folder.parent_path();
    auto staging = staging_.find(assets_folder);
    if (staging == staging_.end()) {
      std::error_code error;
      if (!fs::exists(assets_folder, error)) made_.push_back(assets_folder);
      remove_left_staging(assets_folder);
      staging = staging_.emplace(assets_folder, assets_folder / (std::string(kStagingPrefix) + new_uuid_v4())).first;
    }
    const fs::path staged = staging->second / package_folder.filename();
    std::error_code error;
    fs::create_directories(staged, error);
    if (error) return fail(system_error_text(error));
    return staged;
  }

  // Renames the built package into place, never over a folder or file already there.
  Status place(const StagedPackage& package) {
    if (::renameat2(AT_FDCWD, package.staged.c_str(), AT_FDCWD, package.placed.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) return fail(already_holds_package_text(package.placed.native()));
      if (errno != EINVAL) return fail(last_system_error_text());
      // A file system without the no-replace rename: look first.
      std::error_code error;
      if (fs::exists(fs::symlink_status(package.placed, error))) {
        return fail(already_holds_package_text(package.placed.native()));
      }
      if (::rename(package.staged.c_str(), package.placed.c_str()) != 0) return fail(last_system_error_text());
    }
    placed_.push_back(package.placed);
    return {};
  }

  Status sync_placed() const {
    for (const auto& [assets_folder, staging] : staging_) {
      if (auto synced = sync_folder(assets_folder); !synced) return synced;
    }
    return {};
  }

  void keep() { kept_ = true; }

 private:
  std::map<fs::path, fs::path> staging_;  // assets folder -> this run's staging folder there
  std::vector<fs::path> placed_;
  std::vector<fs::path> made_;  // assets folders this run made
  bool kept_ = false;
};

class Restorer {
 public:
  Restorer(KeyStore& store, const fs::path& root, const fs::path& folder, const VerifiedEntries& verified,
           ArchiveIndex& catalogue, const archive::Archive* target)
      : store_(store), root_(root), folder_(folder), verified_(verified), catalogue_(catalogue), target_(target) {
    for (const Asset& asset : catalogue.assets) present_ids_.insert(ascii_lower(asset.id));
  }

  // Builds the package of one backup asset in staging; skipped assets answer nothing.
  Result<std::optional<StagedPackage>> stage(Asset asset, RestoreRun& run) {
    // Package folders may sit on a drive that ignores case, so ids that differ only in case are one package.
    if (!is_safe_id(asset.id) || present_ids_.contains(ascii_lower(asset.id))) return std::nullopt;
    const std::string prefix = std::string(kAssetsFolderName) + "/" + asset.id + "/";
    const std::string package_entry = prefix + std::string(kPackageFileName);
    if (!verified_.contains(package_entry)) return std::nullopt;

    auto zip = read_backup_entry(folder_ / package_entry, kSmallEntryLimit);
    if (!zip) return fail(std::move(zip.error()));
    if (!prepare_restored_asset(asset, *zip, kBackupRestoreOrigin)) return std::nullopt;
    auto reset = reset_package_anchor(*zip);
    if (!reset) return std::nullopt;

    if (target_) {
      asset.collection_id = target_->collection_id;
      asset.archive_id = target_->id;
    }
    // Where the catalogue looks for it: the Archive's storage when this computer has that Archive, else the root.
    auto placed = archive::asset_package_dir(root_, catalogue_.archives, asset);
    if (!placed) return fail(std::move(placed.error()));
    auto staged = run.stage(*placed);
    if (!staged) return fail(std::move(staged.error()));

    const auto key = secure_random_bytes(kPackageKeyBytes);
    if (!key) return fail("The package key could not be made.");
    if (auto written = write_package_key(*staged, *key); !written) return fail(std::move(written.error()));
    auto envelope = seal_envelope(*key, *reset);
    if (!envelope) return fail(std::move(envelope.error()));
    if (auto written = write_atomic(*staged / kPackageEnvelopeFileName, *envelope); !written) {
      return fail(std::move(written.error()));
    }

    StagedPackage package{.asset = std::move(asset), .staged = *staged, .placed = *placed};
    const std::string original_entry = prefix + std::string(kOriginalFileName);
    if (verified_.contains(original_entry) && is_file(folder_ / original_entry)) {
      if (auto copied = copy_backup_original(folder_ / original_entry, *staged / kOriginalFileName); !copied) {
        return fail(std::move(copied.error()));
      }
      // Without its unlock key the original stays sealed but the package is still restored.
      const std::string unlock_entry = prefix + std::string(kUnlockFileName);
      if (verified_.contains(unlock_entry)) (void)rewrap_restored_unlock(store_, folder_ / unlock_entry, *staged);
    } else if (is_plain_folder(folder_ / (prefix + std::string(kMediaFolderName)))) {
      const fs::path copy = folder_ / (prefix + std::string(kMediaFolderName)) / package.asset.filename;
      auto restored = restore_plain_copy(copy, *staged, package.asset);
      if (!restored) return fail(std::move(restored.error()));
      package.plain_copy = *restored;
    }
    present_ids_.insert(ascii_lower(package.asset.id));
    return package;
  }

 private:
  static bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
  }

  KeyStore& store_;
  const fs::path& root_;
  const fs::path& folder_;
  const VerifiedEntries& verified_;
  ArchiveIndex& catalogue_;
  const archive::Archive* target_;
  std::set<std::string, std::less<>> present_ids_;
};

}  // namespace

void merge_backup_catalogue(ArchiveIndex& catalogue, const ArchiveIndex& backup,
                            const std::set<std::string, std::less<>>& restored_collection_ids) {
  const auto has = [](const auto& records, const std::string& id) {
    return std::ranges::any_of(records, [&](const auto& record) { return record.id == id; });
  };
  std::set<std::string, std::less<>> library_ids;
  for (const archive::Collection& collection : backup.collections) {
    if (!restored_collection_ids.contains(collection.id) || has(catalogue.collections, collection.id)) continue;
    catalogue.collections.push_back(collection);
    if (collection.library_id) library_ids.insert(*collection.library_id);
  }
  for (const archive::Archive& record : backup.archives) {
    if (!restored_collection_ids.contains(record.collection_id) || has(catalogue.archives, record.id)) continue;
    archive::Archive appended = record;
    // Its packages were restored into the Archive root; a storage folder named by a backup is not trusted.
    appended.storage_location_id.reset();
    appended.storage_path.reset();
    appended.originals_folder.reset();
    appended.drive_online = true;
    appended.storage_writable = true;
    catalogue.archives.push_back(std::move(appended));
  }
  for (const archive::Library& library : backup.libraries) {
    if (!library_ids.contains(library.id) || has(catalogue.libraries, library.id)) continue;
    catalogue.libraries.push_back(library);
  }
}

Result<std::size_t> restore_backup(KeyStore& store, const fs::path& root, const fs::path& folder,
                                   const std::optional<std::string>& target_archive_id) {
  const auto verified = check_backup(folder);
  if (!verified) return fail(verified.error());
  const auto index_bytes = read_backup_entry(folder / kIndexFileName, kSmallEntryLimit);
  if (!index_bytes) return fail(index_bytes.error());
  const auto backup = archive::parse_index({reinterpret_cast<const char*>(index_bytes->data()), index_bytes->size()});
  if (!backup) return fail(backup.error());

  const std::lock_guard lock(archive::INDEX_LOCK);
  auto catalogue = archive::load_index(root);
  if (!catalogue) return fail(std::move(catalogue.error()));
  const archive::Archive* target = nullptr;
  if (target_archive_id && !target_archive_id->empty()) {
    const auto found = std::ranges::find(catalogue->archives, *target_archive_id, &archive::Archive::id);
    if (found == catalogue->archives.end()) return fail(std::string(archive::kArchiveUnknownText));
    target = &*found;
  }

  RestoreRun run;
  Restorer restorer(store, root, folder, *verified, *catalogue, target);
  std::vector<StagedPackage> packages;
  for (const Asset& asset : backup->assets) {
    auto staged = restorer.stage(asset, run);
    if (!staged) return fail(std::move(staged.error()));
    if (*staged) packages.push_back(std::move(**staged));
  }
  for (const StagedPackage& package : packages) {
    if (auto placed = run.place(package); !placed) return fail(placed.error());
  }
  if (auto synced = run.sync_placed(); !synced) return fail(synced.error());

  std::set<std::string, std::less<>> restored_collection_ids;
  for (StagedPackage& package : packages) {
    // A plain copy that cannot be migrated now stays for the listing to migrate.
    if (package.plain_copy) (void)migrate_restored_original(store, root, package.asset);
    restored_collection_ids.insert(package.asset.collection_id);
    archive::insert_asset_front(catalogue->assets, std::move(package.asset));
  }
  if (!target) merge_backup_catalogue(*catalogue, *backup, restored_collection_ids);
  if (auto saved = archive::save_index(root, *catalogue); !saved) return fail(saved.error());
  run.keep();
  return packages.size();
}

}  // namespace zd::backup
