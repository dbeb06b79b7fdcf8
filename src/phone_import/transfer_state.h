#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/file_stamp.h"
#include "phone_import/manifest.h"

namespace zd {

// A transfer file the user picked and the program read, waiting for its import.
struct PendingTransfer {
  std::filesystem::path transfer_file;    // canonical
  std::filesystem::path transfer_folder;  // canonical: the transfer file's folder
  std::string unlock_key;                 // as written in the transfer file, not trimmed
  std::vector<ManifestFile> files;        // in transfer order
  FileStamp transfer_identity;            // the transfer file as it was read
};

// One file the clean-up may remove: the file that was read at that path, still unmodified, and for a proof file the
// media digest an asset of the Archive must still hold the original of.
struct ConsumedFile {
  std::filesystem::path path;  // canonical
  FileStamp identity;
  std::optional<std::string> fingerprint;  // none for the transfer file
};

// An import that ended with no failed file: what the clean-up may remove.
struct FinishedImport {
  std::filesystem::path transfer_folder;  // canonical
  std::vector<ConsumedFile> files;        // the transfer file first, then the consumed proof files in transfer order
};

// One value behind a lock that is held only to read, take or replace it, never across file work.
template <class T>
struct TransferSlot {
  std::mutex mutex;
  std::optional<T> value;

  void put(std::optional<T> new_value) {
    std::lock_guard lock(mutex);
    value = std::move(new_value);
  }
  std::optional<T> take() {
    std::lock_guard lock(mutex);
    return std::exchange(value, std::nullopt);
  }
};

// The phone import's state: the pending transfer and the last finished import, each behind a lock of its own.
// Registered empty at start.
struct TransferState {
  TransferSlot<PendingTransfer> pending;
  TransferSlot<FinishedImport> finished;
};

// Replaces whatever transfer was pending.
inline void set_pending_transfer(TransferState& state, PendingTransfer transfer) {
  state.pending.put(std::move(transfer));
}
inline std::optional<PendingTransfer> take_pending_transfer(TransferState& state) { return state.pending.take(); }

// Replaces the finished import; none empties the slot.
inline void set_finished_import(TransferState& state, std::optional<FinishedImport> finished) {
  state.finished.put(std::move(finished));
}
inline std::optional<FinishedImport> take_finished_import(TransferState& state) { return state.finished.take(); }

}  // namespace zd
