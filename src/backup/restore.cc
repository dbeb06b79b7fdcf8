/*
 * Restores a checked backup into the Archive. The backup's index.json is parsed, the catalogue is
 * loaded under INDEX_LOCK, and interrupted restores are undone. Restorer then builds each new
 * asset's package in a PackageStaging run, with its original or its plain media copy, and all
 * packages are placed together. The restored assets go to the front of the catalogue and, when no
 * target Archive is chosen, so do the backup's collections, Archives and libraries that they
 * belong to. keep() comes only after the catalogue is saved, so a failure at any earlier step
 * leaves the run's destructor to remove what it made.
 */
#include "backup/restore.h"

#include <algorithm>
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
#include "backup/package_staging.h"
#include "backup/restore_files.h"
#include "backup/restore_journal.h"
#include "backup/restored_package.h"
#include "base/ascii.h"
#include "package/package_format.h"
#include "util/safe_id.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;
using archive::ArchiveIndex;
using archive::Asset;

// plain_copy is set when restore_plain_copy reports a restored media copy that still needs
// migrating.
struct StagedPackage {
  Asset asset;
  fs::path staged;
  fs::path placed;
  bool plain_copy = false;
};

class Restorer {
 public:
  // present_ids_ starts with the catalogue's ids in lower case. stage() adds each id it builds, so
  // a repeated id later in the backup is skipped too.
  Restorer(KeyStore& store, const fs::path& root, const CheckedBackup& backup, ArchiveIndex& catalogue,
           const archive::Archive* target)
      : store_(store),
        root_(root),
        backup_(backup),
        target_(target),
        package_folders_(root, catalogue.archives) {
    for (const Asset& asset : catalogue.assets) present_ids_.insert(ascii_lower(asset.id));
  }

  // Builds the package of one backup asset in staging; skipped assets answer nothing.
  Result<std::optional<StagedPackage>> stage(Asset asset, PackageStaging& run) {
    // Package folders may sit on a drive that ignores case, so ids that differ only in case are one package.
    if (!is_safe_id(asset.id) || present_ids_.contains(ascii_lower(asset.id))) return std::nullopt;
    const std::string prefix = std::string(kAssetsFolderName) + "/" + asset.id + "/";
    const std::string package_entry = prefix + std::string(kPackageFileName);
    // Only entries the backup check verified are ever read.
    if (!backup_.verified.contains(package_entry)) return std::nullopt;

    auto zip = read_checked_entry(backup_, package_entry, kSmallEntryLimit);
    if (!zip) return fail(std::move(zip.error()));
    const PackageZip records(*zip);
    // An asset whose package cannot be prepared or whose anchor cannot be reset is skipped, not
    // treated as a failure of the whole restore.
    if (!prepare_restored_asset(asset, records, kBackupRestoreOrigin)) return std::nullopt;
    auto reset = reset_package_anchor(records);
    if (!reset) return std::nullopt;

    // With a target, the asset joins the target's collection and Archive, so its package folder is
    // chosen in that Archive's storage.
    if (target_) {
      asset.collection_id = target_->collection_id;
      asset.archive_id = target_->id;
    }
    // Where the catalogue looks for it: the Archive's storage when this computer has that Archive, else the root.
    auto placed = package_folders_.of(asset);
    if (!placed) return fail(std::move(placed.error()));
    auto staged = run.stage(*placed, asset.archive_id);
    if (!staged) return fail(std::move(staged.error()));

    if (auto written = write_new_package(*staged, *reset); !written) return fail(std::move(written.error()));

    StagedPackage package{.asset = std::move(asset), .staged = *staged, .placed = *placed};
    const std::string original_entry = prefix + std::string(kOriginalFileName);
    // symlink_status is used so that a link at the original's place does not count as a file.
    if (backup_.verified.contains(original_entry) && is_file(checked_entry_path(backup_, original_entry))) {
      if (auto copied = copy_backup_original(backup_, original_entry, *staged / kOriginalFileName); !copied) {
        return fail(std::move(copied.error()));
      }
      // Without its unlock key the original stays sealed but the package is still restored.
      const std::string unlock_entry = prefix + std::string(kUnlockFileName);
      if (backup_.verified.contains(unlock_entry)) (void)rewrap_restored_unlock(store_, backup_, unlock_entry, *staged);
    } else if (const fs::path copy = checked_entry_path(
                   backup_, prefix + std::string(kMediaFolderName) + "/" + package.asset.filename);
               is_plain_folder(copy.parent_path())) {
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
  // This holds a reference, so the caller's path must outlive the Restorer, as it does within
  // restore_checked_backup.
  const fs::path& root_;
  const CheckedBackup& backup_;
  const archive::Archive* target_;
  archive::PackageFolders package_folders_;  // the catalogue's Archives stay as they are while it stages
  std::set<std::string, std::less<>> present_ids_;
};

}  // namespace

// Adds only the collections that hold restored assets and are not yet in the catalogue, the
// Archives of those collections, and the libraries of the collections added here.
void merge_backup_catalogue(ArchiveIndex& catalogue, const ArchiveIndex& backup,
                            const std::set<std::string, std::less<>>& restored_collection_ids) {
  const auto has = [](const auto& records, const std::string& id) {
    return std::ranges::any_of(records, [&](const auto& record) { return record.id == id; });
  };
  std::set<std::string, std::less<>> library_ids;
  for (const archive::Collection& collection : backup.collections) {
    // A collection listed twice in the backup is added once, because after the first push `has`
    // finds it in the catalogue.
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
  // The backup is checked before anything is read from it.
  const auto verified = check_backup(folder);
  if (!verified) return fail(verified.error());
  return restore_checked_backup(store, root, {folder, *verified}, target_archive_id);
}

Result<std::size_t> restore_checked_backup(KeyStore& store, const fs::path& root, const CheckedBackup& checked,
                                           const std::optional<std::string>& target_archive_id) {
  const auto index_bytes = read_checked_entry(checked, kIndexFileName, kSmallEntryLimit);
  if (!index_bytes) return fail(index_bytes.error());
  const auto backup = archive::parse_index({reinterpret_cast<const char*>(index_bytes->data()), index_bytes->size()});
  if (!backup) return fail(std::string(kDamagedIndexText));

  // The lock is held through save_index, so no other writer can change the index between load and
  // save.
  const std::lock_guard lock(archive::INDEX_LOCK);
  auto catalogue = archive::load_index(root);
  if (!catalogue) return fail(std::move(catalogue.error()));
  const archive::Archive* target = nullptr;
  // An empty target id counts the same as no target.
  if (target_archive_id && !target_archive_id->empty()) {
    const auto found = std::ranges::find(catalogue->archives, *target_archive_id, &archive::Archive::id);
    if (found == catalogue->archives.end()) return fail(std::string(archive::kArchiveUnknownText));
    target = &*found;
  }

  // Runs before the new run, so folders that a killed run left in the journal are cleared first.
  undo_interrupted_restores(root, *catalogue);
  PackageStaging run(root);
  Restorer restorer(store, root, checked, *catalogue, target);
  std::vector<StagedPackage> packages;
  for (const Asset& asset : backup->assets) {
    auto staged = restorer.stage(asset, run);
    // Any staging error ends the restore; the run's destructor then removes what it made.
    if (!staged) return fail(std::move(staged.error()));
    if (*staged) packages.push_back(std::move(**staged));
  }
  if (auto flushed = run.flush_staged(); !flushed) return fail(flushed.error());
  std::vector<StagedPlacement> placements;
  for (const StagedPackage& package : packages) {
    placements.push_back({package.asset.id, package.asset.archive_id, package.staged, package.placed});
  }
  if (auto placed = run.place_all(placements); !placed) return fail(placed.error());

  std::set<std::string, std::less<>> restored_collection_ids;
  std::vector<Asset> restored;
  restored.reserve(packages.size());
  for (StagedPackage& package : packages) {
    // A plain copy that cannot be migrated now stays for the listing to migrate.
    if (package.plain_copy) (void)migrate_restored_original(store, root, package.asset);
    restored_collection_ids.insert(package.asset.collection_id);
    restored.push_back(std::move(package.asset));
  }
  archive::insert_assets_front(catalogue->assets, std::move(restored));
  if (!target) merge_backup_catalogue(*catalogue, *backup, restored_collection_ids);
  // Checked before saving, so the catalogue never names packages on a drive whose path now leads
  // somewhere else.
  if (auto reached = run.still_reached(); !reached) return fail(reached.error());
  if (auto saved = archive::save_index(root, *catalogue); !saved) return fail(saved.error());
  // Only after a successful save; otherwise the destructor removes the placed packages.
  run.keep();
  // Counts only the packages that were built and placed; skipped assets are not counted.
  return packages.size();
}

}  // namespace zd::backup
