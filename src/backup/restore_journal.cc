#include "backup/restore_journal.h"

#include <mutex>
#include <system_error>
#include <vector>

#include "archive/assets_by_id.h"
#include "archive/index_file.h"
#include "util/journal_file.h"
#include "util/safe_id.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

// For each package its asset id and its folder.
constexpr JournalKind kRestoreJournal{".placing-", ".journal", "ZDRS1\n", 2};

}  // namespace

Result<fs::path> write_restore_journal(const fs::path& root,
                                       std::span<const std::pair<std::string, fs::path>> packages) {
  std::vector<std::string> fields;
  for (const auto& [asset_id, folder] : packages) fields.insert(fields.end(), {asset_id, folder.native()});
  return write_journal(root, kRestoreJournal, fields);
}

void drop_restore_journal(const fs::path& journal) { drop_journal(journal); }

void undo_interrupted_restores(const fs::path& root, const archive::ArchiveIndex& catalogue) {
  const auto catalogued = archive::assets_by_id(catalogue.assets);
  for (const fs::path& journal : find_journals(root, kRestoreJournal)) {
    const auto records = read_journal(journal, kRestoreJournal);
    if (!records) continue;  // not one of ours: left alone
    bool settled = true;
    for (const std::vector<std::string>& record : *records) {
      const std::string& asset_id = record[0];
      const fs::path folder = record[1];
      // Only a folder named for its asset, which the catalogue does not know, can be this run's.
      if (!is_safe_id(asset_id) || folder.filename() != asset_id || catalogued.contains(asset_id)) {
        continue;
      }
      std::error_code error;
      fs::remove_all(folder, error);
      if (error) settled = false;
    }
    if (settled) drop_restore_journal(journal);
  }
}

void repair_interrupted_restores(const fs::path& root) {
  std::lock_guard lock(archive::INDEX_LOCK);
  if (const auto catalogue = archive::load_index(root)) undo_interrupted_restores(root, *catalogue);
}

}  // namespace zd::backup
