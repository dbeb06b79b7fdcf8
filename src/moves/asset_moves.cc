#include "moves/asset_moves.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "archive/assets_by_id.h"
#include "archive/collections.h"
#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "json/json_writer.h"
#include "moves/background_copy.h"
#include "moves/check_queue.h"
#include "moves/move_journal.h"
#include "moves/moved_original.h"
#include "moves/package_copy.h"
#include "moves/tree_removal.h"
#include "original/preview.h"
#include "package/package_envelope.h"
#include "util/canonical_path.h"
#include "util/dir_size.h"
#include "util/no_replace_rename.h"
#include "util/safe_id.h"
#include "util/tree_removal.h"
#include "util/uuid.h"

namespace zd::moves {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDriveOfFileText = "The drive this file is on is not connected.";
constexpr std::string_view kArchiveFolderInvalidText = "The Archive folder is not valid.";
constexpr std::uint64_t kProgressStepBytes = 8 * 1024 * 1024;
constexpr std::size_t kMostCopiesAtOnce = 3;

std::string with_filename(std::string_view before, const std::string& filename, std::string_view after) {
  return std::string(before) + filename + std::string(after);
}

// A rename is on the device once both folders it touched are.
void sync_rename(const AssetMove& move) {
  (void)move.to->sync();
  if (!move.to->is_same_folder(*move.from)) (void)move.from->sync();
}

// "copying" at most once per 8 MiB, and once when the copy is complete.
struct ProgressReport {
  void operator()(std::uint64_t bytes) {
    copied += bytes;
    if (copied - last_reported < kProgressStepBytes && copied != total) return;
    last_reported = copied;
    if (events) emit_asset_move_progress(*events, {asset->id, asset->filename, "copying", copied, total});
  }

  EventSink* events;
  const archive::Asset* asset;
  std::uint64_t total;
  std::uint64_t copied = 0;
  std::uint64_t last_reported = 0;
};

std::string missing_source_text(const std::string& filename) {
  return with_filename("The sealed copy of ", filename, " is missing from its Archive folder.");
}

struct Plan {
  archive::Archive target;
  std::vector<AssetMove> moves;
};

Result<Plan> plan_moves(const fs::path& root, std::span<const std::string> asset_ids, std::string_view target_id) {
  if (!is_safe_id(target_id)) return fail(std::string(archive::kArchiveUnknownText));
  std::lock_guard lock(archive::INDEX_LOCK);
  auto index = archive::load_index(root);
  if (!index) return fail(std::move(index.error()));
  const auto target = std::ranges::find(index->archives, target_id, &archive::Archive::id);
  if (target == index->archives.end()) return fail(std::string(archive::kArchiveUnknownText));
  auto target_root = archive::archive_storage_root(root, &*target);
  if (!target_root) return fail(std::move(target_root.error()));
  Plan plan{*target, {}};
  const auto assets = archive::assets_by_id(std::as_const(index->assets));
  archive::PackageFolders package_folders(root, index->archives);
  MoveEnds ends(root);
  for (const std::string& id : asset_ids) {
    const auto asset = assets.find(id);
    if (!is_safe_id(id) || asset == assets.end()) return fail(std::string(archive::kPackageNotInArchiveText));
    auto source = package_folders.of(*asset->second);
    if (!source) return fail(std::string(kDriveOfFileText));
    AssetMove& move = plan.moves.emplace_back(AssetMove{*asset->second, std::move(*source),
                                                        *target_root / archive::kAssetsFolderName / id, target->id});
    if (auto opened = ends.open(move); !opened) return fail(std::move(opened.error()));
    if (auto found = find_source(move); !found) return fail(std::move(found.error()));
    if (auto free = check_place_free(move); !free) return fail(std::move(free.error()));
  }
  return plan;
}

// Renames the package into place, or finds it in place already; answers none when it must be copied instead.
Result<std::optional<MoveOutcome>> rename_package(const AssetMove& move) {
  if (stays_in_place(move)) return MoveOutcome::kUnchanged;
  const int failed = move.from->rename_folder(move.asset.id, move.source_identity, *move.to, move.asset.id);
  if (failed == 0) {
    sync_rename(move);
    return MoveOutcome::kRenamed;
  }
  if (failed == EEXIST) return fail(place_taken_text(move.asset.filename));
  if (failed == ENOENT) return fail(missing_source_text(move.asset.filename));
  if (failed == EXDEV) return std::nullopt;
  return fail(system_error_text(failed));
}

// Copies the package into its temporary folder with the "copying" events, then tells that its check begins. Runs on
// any thread.
Status copy_package_for_move(const AssetMove& move, EventSink& events) {
  const fs::path source = move.from->path_of(move.asset.id);
  const std::uint64_t total = dir_size(source);
  ProgressReport report{&events, &move.asset, total};
  if (auto copied = copy_tree_with_progress(source, moving_folder(move), std::ref(report)); !copied) {
    return copied;
  }
  emit_asset_move_progress(events, {move.asset.id, move.asset.filename, "checking", total, total});
  return {};
}

// A copy that will not be placed goes, its folder known by the identity journalled when it was made.
void remove_copy_folder(const AssetMove& move) {
  if (move.copy_identity) (void)move.to->remove_folder(move.copy_name, *move.copy_identity);
}

// Copies at once, beside the checks: one per two hardware threads, at most 3.
std::size_t copies_at_once() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, kMostCopiesAtOnce);
}

}  // namespace

void emit_asset_move_progress(EventSink& events, const AssetMoveProgress& progress) {
  json::JsonWriter payload;
  payload.begin_object();
  payload.key("assetId");
  payload.string(progress.asset_id);
  payload.key("filename");
  payload.string(progress.filename);
  payload.key("step");
  payload.string(progress.step);
  payload.key("copied");
  payload.unsigned_integer(progress.copied);
  payload.key("total");
  payload.unsigned_integer(progress.total);
  payload.end_object();
  events.emit(kAssetMoveEvent, payload.take());
}

std::optional<FileIdentity> moved_identity(const AssetMove& move) {
  if (move.outcome == MoveOutcome::kRenamed) return move.source_identity;
  if (move.outcome == MoveOutcome::kCopied) return move.copy_identity;
  return std::nullopt;
}

std::string place_taken_text(std::string_view filename) {
  return "Nothing was moved: the destination already holds a package for " + std::string(filename) + ".";
}

bool stays_in_place(const AssetMove& move) {
  if (move.from && move.to) return move.from->is_same_folder(*move.to);
  return same_path(move.source, move.destination);
}

Status check_place_free(const AssetMove& move) {
  if (stays_in_place(move) || !move.to->identity_of(move.asset.id)) return {};
  return fail(place_taken_text(move.asset.filename));
}

Status find_source(AssetMove& move) {
  if (!move.from->holds_folder(move.asset.id)) return fail(missing_source_text(move.asset.filename));
  const auto identity = move.from->identity_of(move.asset.id);
  if (!identity) return fail(missing_source_text(move.asset.filename));
  move.source_identity = *identity;
  return {};
}

Status make_copy_folder(const fs::path& journal, AssetMove& move) {
  std::string name = "." + move.asset.id + ".moving-" + new_uuid_v4().substr(0, 8);
  // Named in the journal before it is made, so that a kill in between leaves nothing no record names.
  if (auto recorded = record_made_folder(journal, move, name); !recorded) return recorded;
  if (auto made = move.to->make_folder(name); !made) return made;
  const auto identity = move.to->identity_of(name);
  if (!identity) return fail(last_system_error_text());
  move.copy_name = std::move(name);
  move.copy_identity = identity;
  return {};
}

fs::path moving_folder(const AssetMove& move) { return move.to->path_of(move.copy_name); }

Status place_copy(const AssetMove& move) {
  const int failed = move.to->rename_folder(move.copy_name, *move.copy_identity, *move.to, move.asset.id);
  if (failed == 0) return {};
  if (failed == EEXIST) return fail(place_taken_text(move.asset.filename));
  return fail(system_error_text(failed));
}

bool moved_package_in_place(const AssetMove& move) {
  const auto brought = moved_identity(move);
  return move.to && brought && move.to->holds_folder(move.asset.id) && move.to->identity_of(move.asset.id) == brought;
}

Status ends_still_reached(std::span<const AssetMove> moves) {
  for (const AssetMove& move : moves) {
    for (const auto& end : {move.from, move.to}) {
      if (!end) continue;
      if (auto reached = end->still_reached(); !reached) return reached;
    }
  }
  return {};
}

std::string removing_name(std::string_view asset_id) { return "." + std::string(asset_id) + ".removing"; }

fs::path removing_folder(const fs::path& source, std::string_view asset_id) {
  return source.parent_path() / removing_name(asset_id);
}

Status MoveEnds::open(AssetMove& move) {
  auto from = folder(move.source, move.asset.archive_id);
  if (!from) return fail(std::move(from.error()));
  auto to = folder(move.destination, move.destination_archive_id);
  if (!to) return fail(std::move(to.error()));
  move.from = std::move(*from);
  move.to = std::move(*to);
  return {};
}

Result<std::shared_ptr<const archive::AssetsFolder>> MoveEnds::folder(const fs::path& package,
                                                                      const std::string& archive_id) {
  auto storage_folder = archive::storage_folder_of_package(root_, package);
  if (!storage_folder) return fail(std::string(archive::kPackageNotInArchiveText));
  auto& opened = opened_[{*storage_folder, archive_id}];
  if (!opened) {
    auto assets = archive::AssetsFolder::open_for_work(root_, *storage_folder, archive_id);
    if (!assets) return fail(std::move(assets.error()));
    opened = std::make_shared<const archive::AssetsFolder>(std::move(*assets));
  }
  return opened;
}

std::unique_ptr<BackgroundCopy> start_package_copy(const AssetMove& move) {
  return std::make_unique<BackgroundCopy>([&move](EventSink& events) { return copy_package_for_move(move, events); });
}

Result<DeferredCheck> copy_and_check_package(KeyStore& store, const AssetMove& move, BackgroundCopy& copy,
                                             EventSink* events, const proof_format::KeyDerivation& derivation) {
  if (auto copied = copy.finish(events); !copied) return fail(std::move(copied.error()));
  const fs::path temporary = moving_folder(move);
  if (!open_package(temporary)) {
    return fail(with_filename("The copied package for ", move.asset.filename, " could not be opened."));
  }
  auto check = check_moved_original(store, temporary, move.asset.sha256, derivation);
  if (!check) return fail(std::move(check.error()));
  return DeferredCheck([check = std::move(*check), temporary, &move]() -> Status {
    // The copy's writes start beside the next copies, so that the flush before the commit finds little left.
    start_writeback(temporary);
    if (auto passed = check(); !passed) return passed;
    return place_copy(move);
  });
}

Result<std::vector<archive::Asset>> commit_asset_moves(const fs::path& root, std::span<const AssetMove> moves,
                                                       const archive::Archive& target) {
  std::lock_guard lock(archive::INDEX_LOCK);
  auto index = archive::load_index(root);
  if (!index) return fail(std::move(index.error()));
  // The packages went to the storage the target had at planning; an Archive moved since would not find them.
  const auto now = std::ranges::find(index->archives, target.id, &archive::Archive::id);
  if (now == index->archives.end() || now->storage_path != target.storage_path) {
    return fail(std::string(archive::kArchiveUnknownText));
  }
  // Another move of the same asset may have committed meanwhile: filing it here too would point the catalogue at a
  // package that move removes.
  const auto assets = archive::assets_by_id(std::span(index->assets));
  archive::PackageFolders package_folders(root, index->archives);
  for (const AssetMove& move : moves) {
    const auto asset = assets.find(move.asset.id);
    if (asset == assets.end()) continue;
    const auto place = package_folders.of(*asset->second);
    if (!place || !same_folder(*place, move.source)) {
      return fail(move.asset.filename + " was moved by another move meanwhile, so this move was undone.");
    }
  }
  for (const AssetMove& move : moves) {
    const bool brought = move.outcome == MoveOutcome::kCopied || move.outcome == MoveOutcome::kRenamed;
    if (brought && assets.contains(move.asset.id) && !moved_package_in_place(move)) {
      return fail(moved_package_gone_text(move.asset.filename));
    }
  }
  if (auto reached = ends_still_reached(moves); !reached) return fail(std::move(reached.error()));
  std::vector<archive::Asset> moved;
  for (const AssetMove& move : moves) {
    const auto asset = assets.find(move.asset.id);
    if (asset == assets.end()) continue;
    asset->second->archive_id = target.id;
    asset->second->collection_id = target.collection_id;
    moved.push_back(*asset->second);
  }
  if (auto saved = archive::save_index(root, *index); !saved) return fail(std::move(saved.error()));
  return moved;
}

void undo_asset_moves(std::span<const AssetMove> moves) {
  for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
    if (move->outcome == MoveOutcome::kRenamed) {
      if (move->to->rename_folder(move->asset.id, move->source_identity, *move->from, move->asset.id) == 0) {
        sync_rename(*move);
      }
    } else if (move->outcome == MoveOutcome::kCopied) {
      (void)move->to->remove_folder(move->asset.id, *move->copy_identity);
    }
  }
}

Result<std::vector<archive::Asset>> move_assets_into(const fs::path& root, std::span<const std::string> asset_ids,
                                                     std::string_view target_id, KeyStore& store, EventSink* events,
                                                     const proof_format::KeyDerivation& derivation) {
  auto plan = plan_moves(root, asset_ids, target_id);
  if (!plan) return fail(std::move(plan.error()));
  std::vector<AssetMove>& moves = plan->moves;

  auto journal = [&] {
    std::lock_guard lock(archive::INDEX_LOCK);
    return write_move_journal(root, moves);
  }();
  if (!journal) return fail(std::move(journal.error()));
  const auto give_up = [&](std::string error) -> Result<std::vector<archive::Asset>> {
    undo_asset_moves(moves);
    drop_move_journal(*journal);
    return fail(nothing_moved_text(std::move(error)));
  };
  // Copies run ahead on their own threads, a few at once; each is taken back in order, its events passed on, and
  // checked beside the next ones. A move counts as copied once its check passed. Events and the failure answered
  // are those of the moves in order: what comes after the first failure stays silent and is undone.
  using PendingCopy = std::pair<AssetMove*, std::unique_ptr<BackgroundCopy>>;
  std::deque<PendingCopy> copying;
  const std::size_t most_copying = copies_at_once();
  CheckQueue checks;
  std::deque<AssetMove*> checking;
  std::optional<std::pair<std::size_t, std::string>> failure;
  const auto failed = [&](const AssetMove& move, std::string error) {
    const auto position = static_cast<std::size_t>(&move - moves.data());
    if (!failure || position < failure->first) failure.emplace(position, std::move(error));
  };
  const auto before_failure = [&](const AssetMove& move) {
    return !failure || static_cast<std::size_t>(&move - moves.data()) < failure->first;
  };
  const auto take_check = [&] {
    AssetMove& move = *checking.front();
    checking.pop_front();
    if (auto passed = checks.take_oldest(); passed) {
      move.outcome = MoveOutcome::kCopied;
    } else {
      remove_copy_folder(move);
      failed(move, std::move(passed.error()));
    }
  };
  const auto take_copy = [&] {
    auto [move, copy] = std::move(copying.front());
    copying.pop_front();
    if (!before_failure(*move)) {
      (void)copy->finish(nullptr);
      remove_copy_folder(*move);
      return;
    }
    auto check = copy_and_check_package(store, *move, *copy, events, derivation);
    if (!check) {
      remove_copy_folder(*move);
      failed(*move, std::move(check.error()));
      return;
    }
    while (checks.full()) take_check();
    checking.push_back(move);
    checks.start(std::move(*check));
  };
  // A move to the destination of a copy still under way (the same asset twice) waits for its copy and check.
  const auto to_destination_of = [](const AssetMove& move) {
    return [&move](const AssetMove* pending) { return pending->destination == move.destination; };
  };
  bool copied_any = false;
  for (AssetMove& move : moves) {
    while (!copying.empty() && (copying.size() >= most_copying ||
                                std::ranges::any_of(copying, to_destination_of(move), &PendingCopy::first))) {
      take_copy();
    }
    while (!checking.empty() && (checks.oldest_done() || std::ranges::any_of(checking, to_destination_of(move)))) {
      take_check();
    }
    if (failure) break;
    auto renamed = rename_package(move);
    if (!renamed) {
      failed(move, std::move(renamed.error()));
      break;
    }
    if (*renamed) {
      move.outcome = **renamed;
      continue;
    }
    if (auto made = make_copy_folder(*journal, move); !made) {
      failed(move, std::move(made.error()));
      break;
    }
    copied_any = true;
    copying.emplace_back(&move, start_package_copy(move));
  }
  while (!copying.empty()) take_copy();
  while (!checking.empty()) take_check();
  if (failure) return give_up(std::move(failure->second));
  // The copies reach the device, with one flush of their drive, before the catalogue points at them.
  if (copied_any) {
    if (auto flushed = sync_file_system(moves.front().to->path_of("")); !flushed) {
      return give_up(std::move(flushed.error()));
    }
  }

  auto committed = commit_asset_moves(root, moves, plan->target);
  if (!committed) return give_up(std::move(committed.error()));
  // An asset deleted while its package was on its way: nothing points at the package it brought.
  // A moved asset's decrypted preview goes with its old place.
  const auto filed = archive::assets_by_id(std::as_const(*committed));
  for (const AssetMove& move : moves) {
    const auto brought = moved_identity(move);
    if (!brought) continue;
    if (!filed.contains(move.asset.id)) (void)move.to->remove_folder(move.asset.id, *brought);
    original::remove_asset_preview(root, move.asset.id);
  }
  // The old copies leave their places at once under hidden names, so that a package can move straight back, and
  // are removed after the answer; the journal goes last, so that a start after a cut-off removal finishes it. An old
  // copy that cannot take its hidden name (an earlier one of the same asset still being removed) goes now.
  std::vector<OwnedTree> hidden_sources;
  std::vector<OwnedTree> stuck_sources;
  for (const AssetMove& move : moves) {
    if (move.outcome != MoveOutcome::kCopied) continue;
    const std::string hidden = removing_name(move.asset.id);
    if (move.from->rename_folder(move.asset.id, move.source_identity, *move.from, hidden) == 0) {
      hidden_sources.push_back({move.from, hidden, move.source_identity});
    } else {
      stuck_sources.push_back({move.from, move.asset.id, move.source_identity});
    }
  }
  remove_trees(stuck_sources);
  for (const AssetMove& move : moves) {
    if (events) {
      const std::uint64_t size = move.asset.byte_size;
      emit_asset_move_progress(*events, {move.asset.id, move.asset.filename, "done", size, size});
    }
  }
  remove_trees_later(std::move(hidden_sources), [journal = *journal] { drop_move_journal(journal); });
  return committed;
}

}  // namespace zd::moves
