#include "moves/move_journal.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/assets_by_id.h"
#include "archive/assets_folder.h"
#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "util/canonical_path.h"
#include "util/journal_file.h"
#include "util/safe_id.h"

namespace zd::moves {
namespace {

namespace fs = std::filesystem;
using archive::AssetsFolder;

// For each move its asset id, the storage folders of its source and destination, and whether the destination
// was free ("1") or held a package folder already ("0").
constexpr JournalKind kMoveJournal{kJournalPrefix, kJournalSuffix, "ZDMV2\n", 4};

struct Entry {
  std::string asset_id;
  std::string source;  // storage folders
  std::string destination;
  bool destination_was_free;
};

bool same_storage(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  return same_folder(fs::path(a), fs::path(b));
}

// The catalogue's assets and Archives, looked up by every entry of the journals.
struct Catalogue {
  std::unordered_map<std::string_view, const archive::Asset*> assets;
  std::span<const archive::Archive> archives;

  // The storage folder the catalogue keeps the asset's package in.
  std::string_view storage_of(const archive::Asset& asset) const {
    const auto found = std::ranges::find(archives, asset.archive_id, &archive::Archive::id);
    return found == archives.end() ? std::string_view() : archive::storage_folder(*found);
  }
};

// Settles one journalled package; false when it cannot be settled now.
bool settle(const fs::path& root, const Catalogue& catalogue, const Entry& entry) {
  const std::string& id = entry.asset_id;
  if (!is_safe_id(id)) return true;
  const auto source = AssetsFolder::open(root, entry.source);
  const auto destination = AssetsFolder::open(root, entry.destination);
  if (destination) (void)destination->remove_folder(moving_name(id));
  // An old copy is hidden only once its move is committed, so the catalogue never points at it; a later move of
  // the package may have put the catalogue back at the source since.
  if (source) (void)source->remove_folder(removing_name(id));
  if (same_storage(entry.source, entry.destination)) return true;
  if (source && destination && source->is_same_folder(*destination)) return true;
  const auto asset = catalogue.assets.find(id);
  if (asset == catalogue.assets.end()) return true;  // no longer catalogued: nothing points at either place
  if (!source || !destination) return false;        // a drive away
  const std::string_view place = catalogue.storage_of(*asset->second);
  if (same_storage(place, entry.destination)) {
    // Committed: a source still there is the old copy.
    if (source->holds_folder(id) && destination->holds_folder(id)) return source->remove_folder(id).has_value();
    return true;
  }
  if (same_storage(place, entry.source)) {
    if (!entry.destination_was_free || !destination->holds_folder(id)) return true;
    if (source->holds_folder(id)) return destination->remove_folder(id).has_value();
    return destination->move_folder_to(id, *source).has_value();
  }
  return false;
}

}  // namespace

Result<fs::path> write_move_journal(const fs::path& root, std::span<const AssetMove> moves) {
  std::vector<std::string> fields;
  for (const AssetMove& move : moves) {
    auto source = archive::storage_folder_of_package(root, move.source);
    auto destination = archive::storage_folder_of_package(root, move.destination);
    if (!source || !destination || move.source.filename() != move.asset.id ||
        move.destination.filename() != move.asset.id) {
      return fail(std::string(archive::kPackageNotInArchiveText));
    }
    fields.insert(fields.end(), {move.asset.id, std::move(*source), std::move(*destination),
                                 move.destination_was_free ? "1" : "0"});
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
  const Catalogue catalogue{archive::assets_by_id(std::as_const(index->assets)), index->archives};
  for (const fs::path& journal : journals) {
    const auto content = read_journal(journal, kMoveJournal);
    // Not one of ours, or copied here with the Archive folder: its places are another Archive's.
    if (!content || !content->written_here) continue;
    bool settled = true;
    // Last first, as an undo runs: a later move of the same package is put back before an earlier one.
    for (auto record = content->records.rbegin(); record != content->records.rend(); ++record) {
      const Entry entry{(*record)[0], (*record)[1], (*record)[2], (*record)[3] == "1"};
      settled = settle(root, catalogue, entry) && settled;
    }
    if (settled) drop_move_journal(journal);
  }
}

}  // namespace zd::moves
