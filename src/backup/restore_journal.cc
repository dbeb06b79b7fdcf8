#include "backup/restore_journal.h"

#include <mutex>
#include <set>
#include <vector>

#include "archive/assets_folder.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "base/ascii.h"
#include "util/journal_file.h"
#include "util/safe_id.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

// For each package its asset id and the storage folder it was placed in.
constexpr JournalKind kRestoreJournal{".placing-", ".journal", "ZDRS2\n", 2};

}  // namespace

Result<fs::path> write_restore_journal(const fs::path& root,
                                       std::span<const std::pair<std::string, fs::path>> packages) {
  std::vector<std::string> fields;
  for (const auto& [asset_id, folder] : packages) {
    auto storage_folder = archive::storage_folder_of_package(root, folder);
    if (!storage_folder || folder.filename() != asset_id) {
      return fail(std::string(archive::kPackageNotInArchiveText));
    }
    fields.insert(fields.end(), {asset_id, std::move(*storage_folder)});
  }
  return write_journal(root, kRestoreJournal, fields);
}

void drop_restore_journal(const fs::path& journal) { drop_journal(journal); }

void undo_interrupted_restores(const fs::path& root, const archive::ArchiveIndex& catalogue) {
  // Package folders may sit on a drive that ignores case, so an id catalogued in other case names the same folder.
  std::set<std::string, std::less<>> catalogued;
  for (const archive::Asset& asset : catalogue.assets) catalogued.insert(ascii_lower(asset.id));
  for (const fs::path& journal : find_journals(root, kRestoreJournal)) {
    const auto content = read_journal(journal, kRestoreJournal);
    // Not one of ours, or copied here with the Archive folder: its packages are another Archive's.
    if (!content || !content->written_here) continue;
    bool settled = true;
    for (const std::vector<std::string>& record : content->records) {
      const std::string& asset_id = record[0];
      if (!is_safe_id(asset_id) || catalogued.contains(ascii_lower(asset_id))) continue;
      // A drive away keeps the journal for a run that finds it back.
      const auto assets = archive::AssetsFolder::open(root, record[1]);
      if (!assets || !assets->remove_folder(asset_id)) settled = false;
    }
    if (settled) drop_restore_journal(journal);
  }
}

void repair_interrupted_restores(const fs::path& root) {
  std::lock_guard lock(archive::INDEX_LOCK);
  if (const auto catalogue = archive::load_index(root)) undo_interrupted_restores(root, *catalogue);
}

}  // namespace zd::backup
