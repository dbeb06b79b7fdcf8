#include "moves/move_journal.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/assets_by_id.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "moves/tree_removal.h"
#include "util/canonical_path.h"
#include "util/journal_file.h"
#include "util/safe_id.h"

namespace zd::moves {
namespace {

namespace fs = std::filesystem;

// For each move its asset id, source and destination.
constexpr JournalKind kMoveJournal{kJournalPrefix, kJournalSuffix, "ZDMV1\n", 3};

struct Entry {
  std::string asset_id;
  fs::path source;
  fs::path destination;
};

bool exists_unfollowed(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The catalogue's assets and package folders, looked up by every entry of the journals.
struct Catalogue {
  std::unordered_map<std::string_view, const archive::Asset*> assets;
  archive::PackageFolders package_folders;
};

// Settles one journalled package; false when it cannot be settled now.
bool settle(Catalogue& catalogue, const Entry& entry) {
  if (!is_safe_id(entry.asset_id)) return true;
  remove_tree(entry.destination.parent_path() / ("." + entry.asset_id + ".moving"));
  // An old copy is hidden only once its move is committed, so the catalogue never points at it; a later move of
  // the package may have put the catalogue back at the source since.
  remove_tree(removing_folder(entry.source, entry.asset_id));
  if (same_path(entry.source, entry.destination)) return true;
  const auto asset = catalogue.assets.find(entry.asset_id);
  if (asset == catalogue.assets.end()) return true;  // no longer catalogued: nothing points at either place
  const auto place = catalogue.package_folders.of(*asset->second);
  if (!place) return false;
  const bool at_source = exists_unfollowed(entry.source);
  const bool at_destination = exists_unfollowed(entry.destination);
  if (same_folder(*place, entry.destination)) {
    // Committed: a source still there is the old copy.
    if (at_source && at_destination) remove_tree(entry.source);
    return true;
  }
  if (same_folder(*place, entry.source)) {
    if (at_destination && at_source) {
      remove_tree(entry.destination);
    } else if (at_destination) {
      std::error_code error;
      fs::rename(entry.destination, entry.source, error);
      if (error) return false;
    }
    return true;
  }
  return false;
}

}  // namespace

Result<fs::path> write_move_journal(const fs::path& root, std::span<const AssetMove> moves) {
  std::vector<std::string> fields;
  for (const AssetMove& move : moves) {
    fields.insert(fields.end(), {move.asset.id, move.source.native(), move.destination.native()});
  }
  return write_journal(root, kMoveJournal, fields);
}

void drop_move_journal(const fs::path& journal) { drop_journal(journal); }

void repair_interrupted_asset_moves(const fs::path& root) {
  const std::vector<fs::path> journals = find_journals(root, kMoveJournal);
  if (journals.empty()) return;

  std::lock_guard lock(archive::INDEX_LOCK);
  const auto index = archive::load_index(root);
  if (!index) return;
  Catalogue catalogue{archive::assets_by_id(std::as_const(index->assets)),
                      archive::PackageFolders(root, index->archives)};
  for (const fs::path& journal : journals) {
    const auto records = read_journal(journal, kMoveJournal);
    if (!records) continue;  // not one of ours: left alone
    bool settled = true;
    // Last first, as an undo runs: a later move of the same package is put back before an earlier one.
    for (auto record = records->rbegin(); record != records->rend(); ++record) {
      settled = settle(catalogue, Entry{(*record)[0], (*record)[1], (*record)[2]}) && settled;
    }
    if (settled) drop_move_journal(journal);
  }
}

}  // namespace zd::moves
