#include "backup/backup_move_in.h"

#include <stdio.h>
#include <sys/stat.h>

#include <string>
#include <system_error>
#include <vector>

#include "backup/backup_format.h"
#include "util/tree_removal.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "util/uuid.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

// Being written: removed by a settle. Checked: moved in by a settle.
constexpr std::string_view kWritingPrefix = ".backup-new-";
constexpr std::string_view kCheckedPrefix = ".backup-checked-";
// Inside a checked staging folder: what the new backup replaced, until its receipt is in.
constexpr std::string_view kAsideFolderName = ".replaced";
constexpr std::size_t kUuidLength = 36;

class MoveIn {
 public:
  MoveIn(const fs::path& destination, const fs::path& staging)
      : destination_(destination), staging_(staging), aside_(staging / kAsideFolderName) {}

  // After a failed run: whether everything went back, so that the staging folder holds nothing of the earlier backup.
  bool undone_whole() const { return undone_whole_; }

  Status run() {
    struct stat folder {};
    if (::lstat(destination_.c_str(), &folder) != 0) return fail(last_system_error_text());
    device_ = folder.st_dev;
    Status moved = put_aside(fs::path(kReceiptFileName));
    if (moved) moved = merge({});
    if (moved) moved = move(staging_ / kReceiptFileName, destination_ / kReceiptFileName);
    if (!moved) {
      undo();
      return moved;
    }
    (void)sync_file_system(destination_);
    remove_tree(staging_);
    return {};
  }

 private:
  Status move(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return fail(last_system_error_text());
    done_.push_back({from, to});
    return {};
  }

  // Whatever the destination holds at `relative` goes into the aside folder, to come back if the move-in fails.
  Status put_aside(const fs::path& relative) {
    struct stat info {};
    if (::lstat((destination_ / relative).c_str(), &info) != 0) return {};
    std::error_code error;
    fs::create_directories((aside_ / relative).parent_path(), error);
    if (error) return fail(system_error_text(error));
    return move(destination_ / relative, aside_ / relative);
  }

  // Moves each entry of the staging folder at `relative` into the same place in the destination; a folder the
  // destination has too is merged entry by entry, so that the user's files in it stay where they are.
  Status merge(const fs::path& relative) {
    std::error_code error;
    std::vector<fs::path> names;
    for (fs::directory_iterator entry(staging_ / relative, error), end; !error && entry != end;
         entry.increment(error)) {
      names.push_back(entry->path().filename());
    }
    if (error) return fail(system_error_text(error));
    for (const fs::path& name : names) {
      if (relative.empty() && (name.native() == kAsideFolderName || name.native() == kReceiptFileName)) continue;
      const fs::path inner = relative / name;
      const fs::path from = staging_ / inner;
      const fs::path to = destination_ / inner;
      struct stat there {};
      if (::lstat(to.c_str(), &there) != 0) {
        if (auto moved = move(from, to); !moved) return moved;
        continue;
      }
      const bool new_is_folder = fs::is_directory(fs::symlink_status(from, error));
      if (S_ISDIR(there.st_mode)) {
        // A folder of the user's where a file goes, or another drive mounted where a folder goes, is not ours to
        // move.
        if (!new_is_folder) return fail(system_error_text(EISDIR));
        if (there.st_dev != device_) return fail(system_error_text(EXDEV));
        if (auto merged = merge(inner); !merged) return merged;
        continue;
      }
      if (auto aside = put_aside(inner); !aside) return aside;
      if (auto moved = move(from, to); !moved) return moved;
    }
    return {};
  }

  void undo() {
    for (auto done = done_.rbegin(); done != done_.rend(); ++done) {
      if (::rename(done->to.c_str(), done->from.c_str()) != 0) undone_whole_ = false;
    }
  }

  struct Done {
    fs::path from;
    fs::path to;
  };

  const fs::path& destination_;
  const fs::path& staging_;
  fs::path aside_;
  dev_t device_ = 0;
  std::vector<Done> done_;
  bool undone_whole_ = true;
};

bool is_staging_name(const std::string& name, std::string_view prefix) {
  return name.size() == prefix.size() + kUuidLength && name.starts_with(prefix);
}

}  // namespace

Result<fs::path> make_staging_folder(const fs::path& destination) {
  fs::path staging = destination / (std::string(kWritingPrefix) + new_uuid_v4());
  if (::mkdir(staging.c_str(), 0700) != 0) return fail(last_system_error_text());
  return staging;
}

Status move_in(const fs::path& destination, const fs::path& staging) {
  const fs::path checked = destination / (std::string(kCheckedPrefix) + new_uuid_v4());
  if (::rename(staging.c_str(), checked.c_str()) != 0) {
    const std::string error = last_system_error_text();
    remove_tree(staging);
    return fail(error);
  }
  MoveIn mover(destination, checked);
  if (auto moved = mover.run(); !moved) {
    if (mover.undone_whole()) remove_tree(checked);
    return moved;
  }
  return {};
}

Status settle_staging_folders(const fs::path& destination) {
  std::vector<fs::path> writing;
  std::vector<fs::path> checked;
  std::error_code error;
  for (fs::directory_iterator entry(destination, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().native();
    if (!entry->is_directory(error) || entry->is_symlink(error)) continue;
    if (is_staging_name(name, kWritingPrefix)) writing.push_back(entry->path());
    if (is_staging_name(name, kCheckedPrefix)) checked.push_back(entry->path());
  }
  for (const fs::path& folder : writing) remove_tree(folder);
  for (const fs::path& folder : checked) {
    // Its receipt gone in means the move-in was whole and only the clearing was cut off.
    struct stat receipt {};
    if (::lstat((folder / kReceiptFileName).c_str(), &receipt) == 0) {
      if (auto moved = MoveIn(destination, folder).run(); !moved) return moved;
    } else {
      remove_tree(folder);
    }
  }
  return {};
}

}  // namespace zd::backup
