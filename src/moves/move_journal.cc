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
using archive::StoragePlace;

// Records of eleven fields, the first their kind:
//   "move": asset id, source place (three fields) and Archive, destination place and Archive, the package's mark;
//   "made": asset id, destination place and Archive, the folder's name, then empty fields.
constexpr std::size_t kFields = 11;
constexpr JournalKind kMoveJournal{kJournalPrefix, kJournalSuffix, "ZDMV4\n", kFields};
constexpr std::string_view kMoveRecord = "move";
constexpr std::string_view kMadeRecord = "made";

struct Side {
  StoragePlace place;
  std::string archive_id;
};

struct Entry {
  std::string asset_id;
  Side source;
  Side destination;
  std::string mark;
  std::vector<std::string> made;  // at the destination
};

bool same_storage(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  return same_folder(fs::path(a), fs::path(b));
}

// The catalogue's assets and Archives, looked up by every entry of the journals.
struct Catalogue {
  std::unordered_map<std::string_view, const archive::Asset*> assets;
  std::span<const archive::Archive> archives;

  // The storage folder the catalogue keeps the asset's package in; none for an asset it no longer holds.
  std::optional<std::string_view> storage_of(std::string_view asset_id) const {
    const auto asset = assets.find(asset_id);
    if (asset == assets.end()) return std::nullopt;
    const auto found = std::ranges::find(archives, asset->second->archive_id, &archive::Archive::id);
    return found == archives.end() ? std::string_view() : archive::storage_folder(*found);
  }
};

Side side_of(std::span<const std::string> record, std::size_t at) {
  return {archive::place_of_fields(record.subspan(at, archive::kStoragePlaceFields)),
          record[at + archive::kStoragePlaceFields]};
}

void append_side(std::vector<std::string>& fields, const Side& side) {
  archive::append_place_fields(fields, side.place);
  fields.push_back(side.archive_id);
}

// The moves of a journal with the folders each made; none for records of another shape.
std::optional<std::vector<Entry>> entries_of(const Journal& journal) {
  std::vector<Entry> entries;
  for (const std::vector<std::string>& record : journal.records) {
    const std::span<const std::string> fields(record);
    if (record[0] == kMoveRecord) {
      entries.push_back({record[1], side_of(fields, 2), side_of(fields, 6), record[10], {}});
    } else if (record[0] == kMadeRecord) {
      const Side destination = side_of(fields, 2);
      for (Entry& entry : entries) {
        if (entry.asset_id == record[1] && entry.destination.place.folder == destination.place.folder) {
          entry.made.push_back(record[6]);
        }
      }
    } else {
      return std::nullopt;
    }
  }
  return entries;
}

// Settles one journalled package; false when it cannot be settled now.
bool settle(const fs::path& root, const Catalogue& catalogue, const Entry& entry) {
  const std::string& id = entry.asset_id;
  if (!is_safe_id(id)) return true;
  const auto source = AssetsFolder::open(root, entry.source.place, entry.source.archive_id);
  const auto destination = AssetsFolder::open(root, entry.destination.place, entry.destination.archive_id);
  if (!source || !destination) return false;  // a drive away, another in its place, or not this Archive's
  bool settled = true;
  const auto done = [&settled](const Status& status) { settled = status.has_value() && settled; };
  const auto ours = [&](const AssetsFolder& folder) {
    return !entry.mark.empty() && folder.holds_folder(id) && folder.mark_of(id) == entry.mark;
  };
  // An old copy is hidden only once its move is committed, so the catalogue never points at it.
  done(source->remove_marked(removing_name(id), entry.mark));
  // A copy's folder holds the package's own key first of all, or nothing yet.
  for (const std::string& made : entry.made) done(destination->remove_marked(made, entry.mark));
  if (same_storage(entry.source.place.folder, entry.destination.place.folder) || source->is_same_folder(*destination)) {
    return settled;
  }
  // The package at the destination is a copy while the source still holds it too, else the source renamed there.
  const bool at_destination = ours(*destination);
  const auto place = catalogue.storage_of(id);
  if (place && same_storage(*place, entry.destination.place.folder)) {
    // Committed: what the source holds is the old copy, or what a cut-off removal left of it.
    if (at_destination) done(source->remove_marked(id, entry.mark));
    return settled;
  }
  if (at_destination && ours(*source)) {
    // Not committed, or no longer catalogued: the copy the move placed is used by nothing.
    done(destination->remove_marked(id, entry.mark));
  } else if (at_destination && place && same_storage(*place, entry.source.place.folder)) {
    done(destination->move_folder_to(id, *destination->identity_of(id), *source));
  }
  return settled;
}

}  // namespace

Result<fs::path> write_move_journal(const fs::path& root, std::span<AssetMove> moves) {
  MoveEnds ends(root);
  std::vector<std::string> fields;
  for (AssetMove& move : moves) {
    if (!move.from || !move.to) {
      if (auto opened = ends.open(move); !opened) return fail(std::move(opened.error()));
    }
    auto source = move.from->recorded_place();
    if (!source) return fail(std::move(source.error()));
    auto destination = move.to->recorded_place();
    if (!destination) return fail(std::move(destination.error()));
    if (move.source.filename() != move.asset.id || move.destination.filename() != move.asset.id) {
      return fail(std::string(archive::kPackageNotInArchiveText));
    }
    fields.insert(fields.end(), {std::string(kMoveRecord), move.asset.id});
    append_side(fields, {std::move(*source), move.asset.archive_id});
    append_side(fields, {std::move(*destination), move.destination_archive_id});
    fields.push_back(move.from->mark_of(move.asset.id).value_or(std::string()));
  }
  return write_journal(root, kMoveJournal, fields);
}

Status record_made_folder(const fs::path& journal, const AssetMove& move, const std::string& name) {
  auto destination = move.to->recorded_place();
  if (!destination) return fail(std::move(destination.error()));
  std::vector<std::string> fields{std::string(kMadeRecord), move.asset.id};
  append_side(fields, {std::move(*destination), move.destination_archive_id});
  fields.push_back(name);
  fields.resize(kFields);
  return append_journal(journal, fields);
}

void drop_move_journal(const fs::path& journal) { drop_journal(journal); }

void repair_interrupted_asset_moves(const fs::path& root) {
  const std::vector<Journal> journals = find_journals(root, kMoveJournal);
  if (journals.empty()) return;

  std::lock_guard lock(archive::INDEX_LOCK);
  const auto index = archive::load_index(root);
  if (!index) return;
  const Catalogue catalogue{archive::assets_by_id(std::as_const(index->assets)), index->archives};
  for (const Journal& journal : journals) {
    const auto entries = entries_of(journal);
    if (!entries) {
      set_journal_aside(journal.file);  // a record no move writes: damaged
      continue;
    }
    bool settled = true;
    // Last first, as an undo runs: a later move of the same package is put back before an earlier one.
    for (auto entry = entries->rbegin(); entry != entries->rend(); ++entry) {
      settled = settle(root, catalogue, *entry) && settled;
    }
    if (settled) drop_move_journal(journal.file);
  }
}

}  // namespace zd::moves
