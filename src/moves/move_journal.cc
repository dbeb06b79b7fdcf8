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

// Records of seven fields, the first their kind:
//   "move": asset id, source storage folder and Archive, destination storage folder and Archive, source identity;
//   "made": asset id, destination storage folder and Archive, folder name, its identity, and an empty field.
constexpr JournalKind kMoveJournal{kJournalPrefix, kJournalSuffix, "ZDMV3\n", 7};
constexpr std::string_view kMoveRecord = "move";
constexpr std::string_view kMadeRecord = "made";

struct Side {
  std::string storage;  // storage folder
  std::string archive_id;
};

struct Made {
  std::string name;
  FileIdentity identity;
};

struct Entry {
  std::string asset_id;
  Side source;
  Side destination;
  FileIdentity source_identity;
  std::vector<Made> made;  // at the destination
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

// The moves of a journal with the folders each made; none for records of another shape.
std::optional<std::vector<Entry>> entries_of(const Journal& journal) {
  std::vector<Entry> entries;
  for (const std::vector<std::string>& record : journal.records) {
    const auto identity = parse_identity(record[record[0] == kMoveRecord ? 6 : 5]);
    if (!identity) return std::nullopt;
    if (record[0] == kMoveRecord) {
      entries.push_back({record[1], {record[2], record[3]}, {record[4], record[5]}, *identity, {}});
    } else if (record[0] == kMadeRecord) {
      for (Entry& entry : entries) {
        if (entry.asset_id == record[1] && entry.destination.storage == record[2]) {
          entry.made.push_back({record[4], *identity});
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
  const auto source = AssetsFolder::open(root, entry.source.storage, entry.source.archive_id);
  const auto destination = AssetsFolder::open(root, entry.destination.storage, entry.destination.archive_id);
  if (!source || !destination) return false;  // a drive away, or not this Archive's
  bool settled = true;
  const auto done = [&settled](const Status& status) { settled = status.has_value() && settled; };
  const auto remove_copies = [&](bool placed_too) {
    for (const Made& made : entry.made) {
      done(destination->remove_folder(made.name, made.identity));
      if (placed_too) done(destination->remove_folder(id, made.identity));
    }
  };
  // An old copy is hidden only once its move is committed, so the catalogue never points at it.
  done(source->remove_folder(removing_name(id), entry.source_identity));
  remove_copies(false);
  if (same_storage(entry.source.storage, entry.destination.storage) || source->is_same_folder(*destination)) {
    return settled;
  }
  const auto place = catalogue.storage_of(id);
  if (place && same_storage(*place, entry.destination.storage)) {
    // Committed: the package at the source is the old copy, once the move's own copy is in place.
    const auto placed = destination->identity_of(id);
    if (std::ranges::any_of(entry.made, [&](const Made& made) { return placed == made.identity; })) {
      done(source->remove_folder(id, entry.source_identity));
    }
    return settled;
  }
  if (place && same_storage(*place, entry.source.storage) && destination->identity_of(id) == entry.source_identity) {
    done(destination->move_folder_to(id, entry.source_identity, *source));
  }
  // Not committed, or no longer catalogued: a copy the move placed is used by nothing.
  remove_copies(true);
  return settled;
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
    fields.insert(fields.end(), {std::string(kMoveRecord), move.asset.id, std::move(*source), move.asset.archive_id,
                                 std::move(*destination), move.destination_archive_id,
                                 identity_text(move.source_identity)});
  }
  return write_journal(root, kMoveJournal, fields);
}

Status record_made_folder(const fs::path& root, const fs::path& journal, const AssetMove& move,
                          const std::string& name, const FileIdentity& identity) {
  auto destination = archive::storage_folder_of_package(root, move.destination);
  if (!destination) return fail(std::string(archive::kPackageNotInArchiveText));
  const std::string fields[] = {std::string(kMadeRecord), move.asset.id, std::move(*destination),
                                move.destination_archive_id, name, identity_text(identity), std::string()};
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
    if (!entries) continue;  // not one this program could have written: left as it is
    bool settled = true;
    // Last first, as an undo runs: a later move of the same package is put back before an earlier one.
    for (auto entry = entries->rbegin(); entry != entries->rend(); ++entry) {
      settled = settle(root, catalogue, *entry) && settled;
    }
    if (settled) drop_move_journal(journal.file);
  }
}

}  // namespace zd::moves
