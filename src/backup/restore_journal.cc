#include "backup/restore_journal.h"

#include <mutex>
#include <set>
#include <vector>

#include "archive/assets_folder.h"
#include "archive/index_file.h"
#include "base/ascii.h"
#include "util/folder_below.h"
#include "util/journal_file.h"
#include "util/safe_id.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

// Records of seven fields: their kind ("staging" or "placed"), the storage folder's place (three fields), the
// Archive, the folder's name and its token (a staging folder's token file, a package's mark).
constexpr JournalKind kRestoreJournal{".placing-", ".journal", "ZDRS4\n", 7};
constexpr std::string_view kStagingRecord = "staging";
constexpr std::string_view kPlacedRecord = "placed";

Status record(const fs::path& journal, std::string_view kind, const PlacedFolder& folder) {
  std::vector<std::string> fields{std::string(kind)};
  archive::append_place_fields(fields, folder.place);
  fields.insert(fields.end(), {folder.archive_id, folder.name, folder.token});
  return append_journal(journal, fields);
}

}  // namespace

Result<fs::path> write_restore_journal(const fs::path& root) { return write_journal(root, kRestoreJournal, {}); }

Status record_staging_folder(const fs::path& journal, const PlacedFolder& folder) {
  return record(journal, kStagingRecord, folder);
}

Status record_placed_package(const fs::path& journal, const PlacedFolder& package) {
  return record(journal, kPlacedRecord, package);
}

void drop_restore_journal(const fs::path& journal) { drop_journal(journal); }

void undo_interrupted_restores(const fs::path& root, const archive::ArchiveIndex& catalogue) {
  // Package folders may sit on a drive that ignores case, so an id catalogued in other case names the same folder.
  std::set<std::string, std::less<>> catalogued;
  for (const archive::Asset& asset : catalogue.assets) catalogued.insert(ascii_lower(asset.id));
  for (const Journal& journal : find_journals(root, kRestoreJournal)) {
    bool settled = true;
    for (const std::vector<std::string>& fields : journal.records) {
      const std::string& kind = fields[0];
      const std::string& name = fields[5];
      if (kind != kStagingRecord && kind != kPlacedRecord) continue;
      if (kind == kPlacedRecord && (!is_safe_id(name) || catalogued.contains(ascii_lower(name)))) continue;
      // A drive away, another in its place, or not this Archive's: the journal waits for a run that finds it back.
      const auto assets =
          archive::AssetsFolder::open(root, archive::place_of_fields(std::span(fields).subspan(1)), fields[4]);
      if (!assets) {
        settled = false;
        continue;
      }
      const Status removed = kind == kStagingRecord ? assets->remove_own(name, kFolderTokenName, fields[6])
                                                    : assets->remove_marked(name, fields[6]);
      settled = removed.has_value() && settled;
    }
    if (settled) drop_restore_journal(journal.file);
  }
}

void repair_interrupted_restores(const fs::path& root) {
  std::lock_guard lock(archive::INDEX_LOCK);
  if (const auto catalogue = archive::load_index(root)) undo_interrupted_restores(root, *catalogue);
}

}  // namespace zd::backup
