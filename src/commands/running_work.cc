/*
 * Counts, per kind, the commands now running whose work a quit would cut off, and gives the
 * question to ask before closing. Each begin must be paired with an end of the same kind. Atomic
 * counters let callers on different threads change the counts without a lock. any() answers the
 * first kind with a positive count, and quit_question turns that kind into the text shown.
 */
#include "commands/running_work.h"

namespace zd {

void RunningWork::begin(WorkKind kind) { counts_[static_cast<size_t>(kind)].fetch_add(1); }

void RunningWork::end(WorkKind kind) { counts_[static_cast<size_t>(kind)].fetch_sub(1); }

WorkKind RunningWork::any() const {
  // Starts at 1 because slot 0 belongs to kNone; with kSeal and kMove both running, kSeal is the
  // answer.
  for (size_t kind = 1; kind < counts_.size(); ++kind)
    if (counts_[kind].load() > 0) return static_cast<WorkKind>(kind);
  return WorkKind::kNone;
}

std::string_view quit_question(WorkKind kind) {
  switch (kind) {
    case WorkKind::kSeal:
      return "Files are still being Quorvaneed. If you quit now, the files not yet Quorvaneed are not added to the "
             "Archive.";
    case WorkKind::kBackup:
      return "A backup is still being written. If you quit now, it is not finished.";
    case WorkKind::kRestore:
      return "A backup is still being restored. If you quit now, nothing of it is restored.";
    case WorkKind::kImport:
      return "An import is still running. If you quit now, the files not yet imported are not added to the Archive.";
    case WorkKind::kMove:
      return "Files are still being moved. If you quit now, the move stops and the files stay where they were.";
    case WorkKind::kNone:
      break;
  }
  // kNone gets an empty view, which means there is nothing to ask.
  return {};
}

}  // namespace zd
