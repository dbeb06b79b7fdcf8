#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/result.h"

namespace zd::archive {

// One Archive folder, one program: a program locks the folder it works in (an flock on the folder itself, so nothing
// is written into it) for as long as it works there, and a second program, from another data folder or account,
// stays out of it, start-up repairs included.

// What a program answers for an Archive folder another running program holds.
std::string archive_in_use_text(const std::filesystem::path& root);

// This process's hold on its Archive folder, while it lives: the folder held moves with the Archive root
// (follow_archive_folder), and ending it lets go of the folder, which a command still using it keeps until it ends.
// The program keeps one for its life; a test, for the test. One at a time.
class [[nodiscard]] ArchiveFolderHold {
 public:
  ArchiveFolderHold(ArchiveFolderHold&& other) noexcept;
  ArchiveFolderHold& operator=(ArchiveFolderHold&&) = delete;
  ~ArchiveFolderHold();

 private:
  ArchiveFolderHold() = default;
  friend Result<ArchiveFolderHold> hold_archive_folder(const std::filesystem::path& root);

  bool owns_ = true;
};

// Holds `root` for this process from now on, letting go of the folder held before; the folder held already is no
// change. Refused with archive_in_use_text while another program holds it. A folder on a file system without locks is
// held unlocked.
Result<ArchiveFolderHold> hold_archive_folder(const std::filesystem::path& root);

// While this process holds an Archive folder, moves the hold to `root` when that is another folder (the chosen one
// changed, or its drive went away or came back); without a hold, nothing. archive_root calls it on every answer, and
// the program at every change of the system's mounts. A folder a command still uses stays held until that command
// ends.
Status follow_archive_folder(const std::filesystem::path& root);

// The folder this process holds when it is made, kept held as long as it lives even when the hold moves on: every
// command keeps one while it runs, so that no other program starts in the folder it still works in.
class ArchiveFolderUse {
 public:
  ArchiveFolderUse();

 private:
  std::shared_ptr<const void> hold_;
};

}  // namespace zd::archive
