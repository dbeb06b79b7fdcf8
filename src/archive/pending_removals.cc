/*
 * Keeps deferred package removals as one-record journals and finishes them later.
 * record_pending_removal writes the storage folder's remembered place, the Archive id and the
 * asset id. finish_pending_removals walks each journal: damaged ones are set aside and those whose
 * asset is back in the catalogue are dropped. Otherwise the package is removed only after
 * AssetsFolder::open succeeds for the recorded place. A journal whose removal does not happen
 * stays for a later pass.
 */
#include "archive/pending_removals.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "archive/assets_folder.h"
#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/known_places.h"
#include "util/journal_file.h"
#include "util/safe_id.h"

namespace zd::archive {
namespace {

namespace fs = std::filesystem;

// One record: the storage folder's place (three fields), the Archive, the asset.
constexpr JournalKind kRemovalJournal{
    .prefix = ".removal-", .suffix = ".journal", .magic = "ZDRM1\n", .fields_per_record = 5, .most_records = 1};

}  // namespace

Status record_pending_removal(const fs::path& root, const Archive& archive, std::string_view asset_id) {
  std::vector<std::string> fields;
  const std::string folder(storage_folder(archive));
  // A folder with no remembered place is written with only its folder and empty ids.
  append_place_fields(fields, remembered_place(root, folder).value_or(StoragePlace{folder, {}, {}}));
  // Fields 3 and 4 follow the three place fields, and finish_pending_removals reads them back by
  // these positions.
  fields.insert(fields.end(), {archive.id, std::string(asset_id)});
  auto journal = write_journal(root, kRemovalJournal, fields);
  if (!journal) return fail(std::move(journal.error()));
  return {};
}

void finish_pending_removals(const fs::path& root, const ArchiveIndex& catalogue) {
  for (const Journal& journal : find_journals(root, kRemovalJournal)) {
    // The first record is the one record_pending_removal wrote; most_records is 1.
    const std::vector<std::string>& record = journal.records.front();
    const StoragePlace place = place_of_fields(record);
    const std::string& asset_id = record[4];
    // No delete records another: the journal is damaged.
    if (place.folder.empty() || !is_safe_id(asset_id)) {
      set_journal_aside(journal.file);
      continue;
    }
    // Restored since: the package is the catalogue's again.
    if (std::ranges::find(catalogue.assets, asset_id, &Asset::id) != catalogue.assets.end()) {
      drop_journal(journal.file);
      continue;
    }
    // Only where the very place it names is back.
    const auto assets = AssetsFolder::open(root, place, record[3]);
    // A failed open or removal keeps the journal for the next pass.
    if (assets && assets->remove_package(asset_id)) drop_journal(journal.file);
  }
}

void finish_pending_removals_at_start(const fs::path& root) {
  // The lock is held across both the load and the finish, so no edit can restore or delete assets
  // between reading the catalogue and removing packages. A catalogue that fails to load finishes
  // nothing.
  const std::lock_guard lock(INDEX_LOCK);
  if (const auto catalogue = load_index(root)) finish_pending_removals(root, *catalogue);
}

}  // namespace zd::archive
