#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/assets_folder.h"
#include "archive/records.h"
#include "base/result.h"
#include "keys/key_store.h"
#include "moves/background_copy.h"
#include "moves/moved_original.h"
#include "platform/event_sink.h"
#include "util/file_identity.h"

namespace zd::moves {

inline constexpr std::string_view kAssetMoveEvent = "asset-move-progress";

// What moving one package did, and so how it is undone.
enum class MoveOutcome {
  kUnchanged,  // source and destination are one folder: nothing touched
  kRenamed,    // the source folder now is the destination: renamed back
  kCopied,     // a checked copy at the destination, the source kept until the catalogue is saved: copy removed
};

// One planned move of an asset's package: the place it goes to was free when it was planned, and a move only ever
// removes the folders it records here by device and inode. Every step goes through the assets folders of both ends,
// opened once as the move was planned, never by path again.
struct AssetMove {
  archive::Asset asset;  // as the planning read it: its archiveId is the Archive of the source
  std::filesystem::path source;
  std::filesystem::path destination;  // <target storage root>/assets/<asset id>
  std::string destination_archive_id = {};
  FileIdentity source_identity = {};  // the package folder found at the source
  std::optional<MoveOutcome> outcome = std::nullopt;  // set once the package has been handled
  // The folder a copy is made in, beside the destination, once made and journalled; renamed to the destination
  // once checked.
  std::string copy_name = {};
  std::optional<FileIdentity> copy_identity = std::nullopt;
  std::shared_ptr<const archive::AssetsFolder> from = nullptr;  // the source's assets folder
  std::shared_ptr<const archive::AssetsFolder> to = nullptr;    // the destination's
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
// committed under INDEX_LOCK, moved without it. A place already taken stops it before anything moves. A package is
// renamed where it can be, else copied through a journalled ".<id>.moving-<8 hex>" folder, opened and checked, and
// put in place. Any failure puts back every package this call moved. Events only when
// `events` is given. Answers the moved assets as saved, in the order of `asset_ids`; the copied packages' sources
// are removed after that, on a thread of their own (wait_for_background_removals).
// Each original's key is derived as `derivation` allows.
Result<std::vector<archive::Asset>> move_assets_into(
    const std::filesystem::path& root, std::span<const std::string> asset_ids, std::string_view target_id,
    KeyStore& store, EventSink* events,
    const proof_format::KeyDerivation& derivation = {.max_iterations = proof_format::kMaxUnwatchedIterations});

// The package folder the move put at its destination, by device and inode: the source renamed there or its copy;
// none while it put none there.
std::optional<FileIdentity> moved_identity(const AssetMove& move);

// The text of a move to a place another package holds already.
std::string place_taken_text(std::string_view filename);
// Whether source and destination are one assets folder (through a link, or two Archives of one storage folder):
// nothing moves.
bool stays_in_place(const AssetMove& move);

// The move's destination is free, or (through a link) its package itself: a place anything else holds, another
// Archive's package in a storage folder they share included, stops a move before anything moves.
Status check_place_free(const AssetMove& move);

// The source's package folder as it is now, recorded in the move; fails with the missing package's text.
Status find_source(AssetMove& move);

// Makes the folder a copy of the package goes into, ".<asset id>.moving-<8 hex digits>" beside the destination, named
// in the journal before it is made.
Status make_copy_folder(const std::filesystem::path& journal, AssetMove& move);
// That folder, reached through the destination's opened assets folder.
std::filesystem::path moving_folder(const AssetMove& move);

// Puts the checked copy at the destination, never over anything there.
Status place_copy(const AssetMove& move);

// Whether the package the move brought is still at its destination, by device and inode: checked just before a
// commit points the catalogue at it, since something outside this move (another program on the same Archive) may
// have taken it away meanwhile.
bool moved_package_in_place(const AssetMove& move);

// Whether the paths of both ends of each move still lead to the folders the move works in: a drive pulled or swapped
// meanwhile fails the commit with its text, before the catalogue names the new place or anything at the old one goes.
Status ends_still_reached(std::span<const AssetMove> moves);

// The hidden name a copied package's source takes once the move is committed, until it is removed:
// ".<asset id>.removing" beside it.
std::string removing_name(std::string_view asset_id);
std::filesystem::path removing_folder(const std::filesystem::path& source, std::string_view asset_id);

// Opens the assets folders of the move's source (its Archive's) and destination (`destination_archive_id`'s), each
// storage folder once for all moves that share it.
class MoveEnds {
 public:
  explicit MoveEnds(std::filesystem::path root) : root_(std::move(root)) {}
  Status open(AssetMove& move);

 private:
  Result<std::shared_ptr<const archive::AssetsFolder>> folder(const std::filesystem::path& package,
                                                                const std::string& archive_id);

  std::filesystem::path root_;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<const archive::AssetsFolder>> opened_;
};

// Starts copying the package into its temporary folder (unflushed; made by make_copy_folder) on a thread of its own,
// with its "copying" events held for copy_and_check_package. `move` must outlive the copy.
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
