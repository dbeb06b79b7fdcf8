#pragma once

#include <array>
#include <atomic>
#include <string_view>

namespace zd {

// The work a quit would cut off, by the command that does it.
enum class WorkKind { kNone, kSeal, kBackup, kRestore, kImport, kMove };

// Counts the commands running now whose work a quit would cut off, so that closing the window can ask first.
// Any thread may begin, end and ask.
class RunningWork {
 public:
  void begin(WorkKind kind);
  void end(WorkKind kind);
  // The first kind running now, in the enum's order; kNone when none is.
  WorkKind any() const;

 private:
  std::array<std::atomic<int>, 6> counts_{};
};

// What closing the window asks while `kind` runs, in the pages' words.
std::string_view quit_question(WorkKind kind);

}  // namespace zd
