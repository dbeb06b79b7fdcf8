#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"
#include "keys/key_store.h"
#include "platform/event_sink.h"
#include "proof_format/src/lib/reader.h"

namespace zd::moves {

inline constexpr std::string_view kArchiveMoveEvent = "archive-move-progress";

// The payload of "archive-move-progress".
struct ArchiveMoveProgress {
  std::string archive_id;
  std::string name;
  std::string filename;  // empty in the closing "done"
  std::string_view step;  // "copying", "checking" or "done"
  std::uint32_t done = 0;
  std::uint32_t total = 0;
};

// A storage location as the target of a move: its id and its folder.
struct StorageTarget {
  std::string location_id;
  std::filesystem::path folder;
};

void emit_archive_move_progress(EventSink& events, const ArchiveMoveProgress& progress);

// Moves every package of the Archive from its present storage root to the target's "ZizaroduDava Archive" (or the
// Archive root when there is no target) and switches the Archive's record over, all under INDEX_LOCK. Each copy
// is opened and its original checked before the catalogue is saved; the old packages go only after that save. A
// failure leaves index.json and the old packages as they were. Nothing moves while the Archive's drive is away or
// any of its packages is missing (they are named). The new root names the Archive (storage_identity.h). Two roots
// that are one folder only change the record. Each original's key is derived as `derivation` allows.
Result<archive::Archive> move_archive_storage(
    const std::filesystem::path& root, std::string_view archive_id, const std::optional<StorageTarget>& target,
    KeyStore& store, EventSink& events,
    const proof_format::KeyDerivation& derivation = {.max_iterations = proof_format::kMaxUnwatchedIterations});

}  // namespace zd::moves
