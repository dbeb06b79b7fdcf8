#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/records.h"
#include "base/result.h"
#include "keys/key_store.h"
#include "moves/background_copy.h"
#include "moves/moved_original.h"
#include "platform/event_sink.h"

namespace zd::moves {

inline constexpr std::string_view kAssetMoveEvent = "asset-move-progress";

// What moving one package did, and so how it is undone.
enum class MoveOutcome {
  kUnchanged,  // source and destination are one folder: nothing touched
  kRenamed,    // the source folder now is the destination: renamed back
  kCopied,     // a checked copy at the destination, the source kept until the catalogue is saved: copy removed
};

// One planned move of an asset's package.
struct AssetMove {
  archive::Asset asset;  // as the planning read it
  std::filesystem::path source;
  std::filesystem::path destination;  // <target storage root>/assets/<asset id>
  std::optional<MoveOutcome> outcome;  // set once the package has been handled
  // False for a package folder that was at the destination before the move: never the move's to remove.
  bool destination_was_free = true;
};

// The payload of "asset-move-progress".
struct AssetMoveProgress {
  std::string asset_id;
  std::string filename;
  std::string_view step;  // "copying", "checking" or "done"
  std::uint64_t copied = 0;
  std::uint64_t total = 0;
};

void emit_asset_move_progress(EventSink& events, const AssetMoveProgress& progress);

// Moves the assets' packages into the target Archive's storage root and files the assets under it: planned and
// committed under INDEX_LOCK, moved without it. A package is renamed where it can be, else copied through
// ".<id>.moving", opened and checked. Any failure puts back every package this call moved. Events only when
// `events` is given. Answers the moved assets as saved, in the order of `asset_ids`; the copied packages' sources
// are removed after that, on a thread of their own (wait_for_background_removals).
// Each original's key is derived as `derivation` allows.
Result<std::vector<archive::Asset>> move_assets_into(
    const std::filesystem::path& root, std::span<const std::string> asset_ids, std::string_view target_id,
    KeyStore& store, EventSink* events,
    const proof_format::KeyDerivation& derivation = {.max_iterations = proof_format::kMaxUnwatchedIterations});

// The temporary folder of a copy: ".<asset id>.moving" beside the destination.
std::string moving_name(std::string_view asset_id);
std::filesystem::path moving_folder(const AssetMove& move);

// The hidden name a copied package's source takes once the move is committed, until it is removed:
// ".<asset id>.removing" beside it.
std::string removing_name(std::string_view asset_id);
std::filesystem::path removing_folder(const std::filesystem::path& source, std::string_view asset_id);

// Starts copying the package into its temporary folder (unflushed) on a thread of its own, with its "copying"
// events held for copy_and_check_package. `move` must outlive the copy.
std::unique_ptr<BackgroundCopy> start_package_copy(const AssetMove& move);

// Waits for the package's copy, passing its events on to `events` (none: drops them), opens the copy and answers the
// check of its original, which starts the copy's writes to the drive, and renames it to the destination once it
// passed; the check may run on any thread.
Result<DeferredCheck> copy_and_check_package(KeyStore& store, const AssetMove& move, BackgroundCopy& copy,
                                             EventSink* events, const proof_format::KeyDerivation& derivation);

// Files the moved assets under `target` in index.json, once the target's storage is still the planned one.
Result<std::vector<archive::Asset>> commit_asset_moves(const std::filesystem::path& root,
                                                       std::span<const AssetMove> moves,
                                                       const archive::Archive& target);

// Puts back the packages of the handled moves, last first; failures are ignored.
void undo_asset_moves(std::span<const AssetMove> moves);

}  // namespace zd::moves
