#include "backup/backup_move_in.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backup/background_settles.h"
#include "backup/backup_check.h"
#include "backup/backup_folder.h"
#include "backup/backup_folder_lock.h"
#include "backup/backup_format.h"
#include "backup/earlier_backup.h"
#include "backup/staging_judgements.h"
#include "base/file_descriptor.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "util/file_identity.h"
#include "util/folder_below.h"
#include "util/folder_names.h"
#include "util/no_replace_rename.h"
#include "util/tree_removal.h"

namespace zd::backup {
namespace {

const std::string kReceiptName(kReceiptFileName);
const std::string kKeptReceipt = std::string(kAsideFolderName) + "/" + kReceiptName;

struct PathParts {
  std::string folder;  // empty at the top
  std::string name;
};

PathParts parts_of(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  if (slash == std::string_view::npos) return {{}, std::string(relative)};
  return {std::string(relative.substr(0, slash)), std::string(relative.substr(slash + 1))};
}

// Where a file of the destination at `folder` waits in the staging folder once put aside.
std::string aside_folder(const std::string& folder) {
  return folder.empty() ? std::string(kAsideFolderName) : std::string(kAsideFolderName) + "/" + folder;
}

std::optional<struct stat> entry_info(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info;
}

bool is_staging_name(std::string_view name) {
  return name.size() == kBackupStagingNameLength && name.starts_with(kBackupStagingPrefix) &&
         name.find('/') == std::string_view::npos;
}

// The folder at `relative` below `base` when every part of the way is there as a real folder, none when a part is
// missing; a part that is anything else is the user's and refuses the move-in.
Result<std::optional<FileDescriptor>> find_folder(int base, const std::string& relative) {
  auto folder = open_folders_below(base, "", nullptr);
  if (!folder) return fail(std::move(folder.error()));
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    const std::string name = relative.substr(start, slash - start);
    FileDescriptor next(::openat(folder->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      if (errno == ENOENT) return std::nullopt;
      if (errno == ENOTDIR || errno == ELOOP) return fail(not_a_backups_file_text(relative.substr(0, slash)));
      return fail(last_system_error_text());
    }
    *folder = std::move(next);
    start = slash + 1;
  }
  return std::optional<FileDescriptor>(std::move(*folder));
}

// A move-in as the backup runs it, or one a kill cut off, finished by a settle.
enum class Run { kNew, kCutOff };

// A settle finds the folder free or leaves its work for later: it never holds up the backup that runs it.
constexpr std::chrono::milliseconds kNoWait{0};

class MoveIn {
 public:
  MoveIn(int destination, int staging, const BackupStepHook& step)
      : destination_(destination), staging_(staging), step_(step) {}

  // Proves the move-in before anything moves: each new file is still in the staging folder or already in its place
  // with its digest, every folder on the way to its place is a real folder, and the place is free, holds the file
  // `earlier` lists there or, only for a cut-off move-in, the new bytes already (moved in before the kill). A file of
  // the new bytes that no receipt lists is another's, never taken into this backup. A cut-off move-in hashes the
  // staging files too.
  Status plan(const ReceiptListing& receipt, const std::optional<ReceiptListing>& earlier, Run run) {
    const bool verify_new = run == Run::kCutOff;
    for (const auto& [path, sha256] : receipt.files) {
      if (is_unsafe_backup_path(path) || path == kReceiptName) return fail(unsafe_path_text(path));
      const PathParts parts = parts_of(path);
      auto staged = find_folder(staging_, parts.folder);
      if (!staged) return fail(std::move(staged.error()));
      const bool in_staging = *staged && entry_info((*staged)->get(), parts.name);
      if (in_staging && verify_new) {
        const auto digest = digest_of_entry((*staged)->get(), parts.name, path);
        if (!digest || digest->sha256 != sha256) return fail(integrity_text(path));
      }

      auto place = find_folder(destination_, parts.folder);
      if (!place) return fail(std::move(place.error()));
      const bool taken = *place && entry_info((*place)->get(), parts.name);
      const auto there = taken ? digest_of_entry((*place)->get(), parts.name, path) : std::nullopt;
      // A file already there with the new backup's bytes stays where it is: unchanged, or moved in before a kill.
      const bool unchanged = earlier && earlier->lists(path, sha256);
      if (there && there->sha256 == sha256 && (unchanged || run == Run::kCutOff)) continue;
      if (!in_staging) return fail(integrity_text(path));
      if (taken && (!there || !earlier || !earlier->lists(path, there->sha256))) {
        return fail(not_a_backups_file_text(path));
      }
      planned_.push_back({path, sha256, taken ? std::optional(there->stamp) : std::nullopt});
    }
    return {};
  }

  // Puts each earlier file aside and the new one in its place, in the plan's order.
  Status move() {
    for (const Planned& file : planned_) {
      const PathParts parts = parts_of(file.path);
      std::vector<std::string> made;
      auto place = open_folders_below(destination_, parts.folder, &made);
      for (std::string& folder : made) {
        done_.push_back({Done::kMadeFolder, folder});
        step_("made folder " + folder);
      }
      if (!place) return fail(std::move(place.error()));
      auto from = open_folders_below(staging_, parts.folder, nullptr);
      if (!from) return fail(std::move(from.error()));
      if (file.earlier) {
        std::vector<std::string> aside_made;
        auto aside = open_folders_below(staging_, aside_folder(parts.folder), &aside_made);
        if (!aside) return fail(std::move(aside.error()));
        if (const int error = rename_no_replace(place->get(), parts.name.c_str(), aside->get(), parts.name.c_str())) {
          return fail(system_error_text(error));
        }
        done_.push_back({Done::kPutAside, file.path});
        step_("put aside " + file.path);
        // What went aside must be the very file proven the earlier backup's, or it goes back.
        const auto moved = entry_info(aside->get(), parts.name);
        if (!moved || !same_file_unmodified(file_stamp(*moved), *file.earlier)) {
          return fail(not_a_backups_file_text(file.path));
        }
      }
      if (const int error = rename_no_replace(from->get(), parts.name.c_str(), place->get(), parts.name.c_str())) {
        return fail(system_error_text(error));
      }
      done_.push_back({Done::kMovedIn, file.path, file.sha256});
      step_("moved in " + file.path);
    }
    return {};
  }

  // The new receipt in the place of the earlier one, whose bytes are kept beside the files put aside until the
  // staging folder is cleared, so that those can still be proven the earlier backup's after a kill.
  Status take_receipt(const std::optional<ReceiptListing>& earlier) {
    if (earlier) {
      std::vector<std::string> made;
      auto aside = open_folders_below(staging_, kAsideFolderName, &made);
      if (!aside) return fail(std::move(aside.error()));
      if (auto kept = keep_bytes(aside->get(), earlier->bytes); !kept) return kept;
      step_("kept the earlier receipt");
      // The receipt replaced must still be the one proven at the plan.
      const auto in_place = digest_of_entry(destination_, kReceiptName, kReceiptName);
      if (!in_place || in_place->sha256 != earlier->sha256) return fail(not_a_backups_file_text(kReceiptName));
    }
    // Every new file on the device before the receipt that names them.
    if (::syncfs(destination_) != 0) return fail(last_system_error_text());
    if (earlier) {
      if (::renameat(staging_, kReceiptName.c_str(), destination_, kReceiptName.c_str()) != 0) {
        return fail(last_system_error_text());
      }
    } else if (const int error =
                   rename_no_replace(staging_, kReceiptName.c_str(), destination_, kReceiptName.c_str())) {
      return fail(error == EEXIST ? not_a_backups_file_text(kReceiptName) : system_error_text(error));
    }
    step_("moved in " + kReceiptName);
    // The new backup is in place from here on; a flush that fails now changes nothing of that.
    (void)::syncfs(destination_);
    return {};
  }

  // Puts back everything this move-in did, the last first: whether all of it went back. A file moved in that the
  // receipt now in place lists by its digest stays: another program's backup took it in meanwhile, and holds it; the
  // earlier file put aside from that place is no backup's any more, and goes with the staging folder.
  bool undo() {
    bool whole = true;
    const auto in_place = read_receipt_listing(destination_);
    const std::optional<ReceiptListing> held = in_place && *in_place ? std::move(*in_place) : std::nullopt;
    std::vector<std::string> left;
    for (auto done = done_.rbegin(); done != done_.rend(); ++done) {
      if (done->done == Done::kMovedIn && held && held->lists(done->path, done->sha256)) {
        left.push_back(done->path);
        continue;
      }
      if (done->done == Done::kPutAside && std::ranges::find(left, done->path) != left.end()) continue;
      whole = undo_one(*done) && whole;
    }
    done_.clear();
    return whole;
  }

 private:
  struct Planned {
    std::string path;
    std::string sha256;
    std::optional<FileStamp> earlier;  // the earlier backup's file at its place
  };
  enum class Done { kMadeFolder, kPutAside, kMovedIn };
  struct DoneStep {
    Done done;
    std::string path;
    std::string sha256 = {};  // of a file moved in
  };

  static Status keep_bytes(int folder, const std::vector<std::uint8_t>& bytes) {
    if (::unlinkat(folder, kReceiptName.c_str(), 0) != 0 && errno != ENOENT) return fail(last_system_error_text());
    const FileDescriptor file(
        ::openat(folder, kReceiptName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid()) return fail(last_system_error_text());
    return write_all(file.get(), bytes);
  }

  bool undo_one(const DoneStep& done) {
    const PathParts parts = parts_of(done.path);
    const auto place = open_folders_below(destination_, parts.folder, nullptr);
    if (!place) return false;
    // A folder made that holds another's file now is theirs too; a file of this move-in that did not go back is
    // told by its own step.
    if (done.done == Done::kMadeFolder) {
      return ::unlinkat(place->get(), parts.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOTEMPTY;
    }
    const auto other = open_folders_below(
        staging_, done.done == Done::kPutAside ? aside_folder(parts.folder) : parts.folder, nullptr);
    if (!other) return false;
    const char* name = parts.name.c_str();
    if (done.done == Done::kPutAside) return rename_no_replace(other->get(), name, place->get(), name) == 0;
    return rename_no_replace(place->get(), name, other->get(), name) == 0;
  }

  int destination_;
  int staging_;
  const BackupStepHook& step_;
  std::vector<Planned> planned_;
  std::vector<DoneStep> done_;
};

// Clears the staging folder once the new receipt is in, through the open folder its record names (never by its name
// alone): the files `may_remove` accepts, then the kept earlier receipt, then the folders left empty, and its token
// last of all, once nothing else is left, so that a clear cut off anywhere leaves it known as the program's own;
// whatever else is there stays, and so does a folder put at its name. True when nothing is left.
bool clear_staging(int destination, const std::string& staging_name, int staging, const RemovalFilter& may_remove,
                   const BackupStepHook& step) {
  const RemovalFilter nothing = [](int, const std::string&, const std::string&) { return false; };
  (void)remove_open_tree(destination, staging_name, staging,
                         [&](int folder, const std::string& name, const std::string& relative) {
                           if (relative == kKeptReceipt || relative == kFolderTokenName) return false;
                           if (!may_remove(folder, name, relative)) return false;
                           step("removing " + relative);
                           return true;
                         });
  const auto aside = open_folders_below(staging, std::string(kAsideFolderName), nullptr);
  if (aside) (void)::unlinkat(aside->get(), kReceiptName.c_str(), 0);
  (void)remove_open_tree(destination, staging_name, staging, nothing);
  const auto left = names_in_folder(staging);
  if (left && *left == std::vector<std::string>{std::string(kFolderTokenName)}) {
    (void)::unlinkat(staging, std::string(kFolderTokenName).c_str(), 0);
  }
  const bool cleared = remove_open_tree(destination, staging_name, staging, nothing);
  step("removed the staging folder");
  return cleared;
}

// A filter for a staging folder whose content no one here saw: a file goes only when it is proven by its digest,
// an earlier file put aside by the earlier receipt, any other by the new one.
RemovalFilter proven_files(const ReceiptListing& receipt, const std::optional<ReceiptListing>& earlier) {
  return [&receipt, &earlier](int folder, const std::string& name, const std::string& relative) {
    const std::string aside_prefix = std::string(kAsideFolderName) + "/";
    if (relative.starts_with(aside_prefix)) {
      const std::string listed = relative.substr(aside_prefix.size());
      const auto digest = digest_of_entry(folder, name, listed);
      return earlier && digest && earlier->lists(listed, digest->sha256);
    }
    const auto digest = digest_of_entry(folder, name, relative);
    return digest && receipt.lists(relative, digest->sha256);
  };
}

// The listing of the receipt.json in `folder` when it is the receipt of that digest.
std::optional<ReceiptListing> receipt_of_digest(int folder, const std::string& sha256) {
  auto listing = read_receipt_listing(folder);
  if (!listing || !*listing || (*listing)->sha256 != sha256) return std::nullopt;
  return std::move(**listing);
}

// Finishes a checked backup a kill cut off while it was moved in: forward, every step proven again by digest.
void finish_move_in(const BackupRecord& record, int destination, int staging, const BackupStepHook& step) {
  const std::string& name = record.staging_name;
  if (const auto in_place = receipt_of_digest(destination, record.new_receipt)) {
    // The new receipt is in: only the clearing was cut off.
    std::optional<ReceiptListing> earlier;
    if (!record.earlier_receipt.empty()) {
      if (const auto aside = open_folders_below(staging, kAsideFolderName, nullptr)) {
        earlier = receipt_of_digest(aside->get(), record.earlier_receipt);
      }
    }
    (void)clear_staging(destination, name, staging, proven_files(*in_place, earlier), step);
    return;
  }
  const auto staged = receipt_of_digest(staging, record.new_receipt);
  if (!staged) return;
  std::optional<ReceiptListing> earlier;
  if (!record.earlier_receipt.empty()) {
    earlier = receipt_of_digest(destination, record.earlier_receipt);
    if (!earlier) return;
  } else if (entry_info(destination, kReceiptName)) {
    return;
  }
  MoveIn mover(destination, staging, step);
  Status moved = mover.plan(*staged, earlier, Run::kCutOff);
  if (moved) moved = mover.move();
  if (moved) moved = mover.take_receipt(earlier);
  if (!moved) {
    (void)mover.undo();
    return;
  }
  (void)clear_staging(destination, name, staging, proven_files(*staged, earlier), step);
}

// The staging folder of the record in the open chosen folder, when it holds the record's token; none otherwise. One
// cut off before its token was written is empty: it goes, and `gone` tells.
std::optional<FileDescriptor> recorded_staging(int destination, const BackupRecord& record, bool& gone) {
  FileDescriptor staging = zd::open_folder_below(destination, record.staging_name);
  if (!staging.valid()) return std::nullopt;
  if (token_in(destination, record.staging_name, kFolderTokenName) == record.staging_token) return staging;
  gone = remove_own_folder(destination, record.staging_name, kFolderTokenName, record.staging_token);
  return std::nullopt;
}

// Settles one record in the open folder `destination`, under its lock, where its staging folder is found there with
// its token. Where none is found, the record is done with only when `destination` is the chosen folder it names,
// proven that very folder by its lasting identity (the staging folder never made, or removed since). False keeps the
// record: nothing is settled by a mismatch, nor while another program backs up into the folder.
bool settle_in(const BackupRecord& record, int destination, const BackupStepHook& step) {
  const auto lock = BackupFolderLock::take(destination, kNoWait);
  if (!lock) return false;
  bool gone = false;
  const auto staging = recorded_staging(destination, record, gone);
  if (gone) return true;
  if (!staging) {
    return !entry_info(destination, record.staging_name) &&
           lasting_identity_text(destination) == record.destination_identity;
  }
  if (record.new_receipt.empty()) {
    (void)remove_open_tree(destination, record.staging_name, staging->get());
  } else {
    finish_move_in(record, destination, staging->get(), step);
  }
  return true;
}

// Settles a record in the chosen folder it names, opened by its path: a network share that does not answer holds up
// this one call alone.
void settle_at_its_folder(const BackupRecord& record) {
  const FileDescriptor named(::open(record.destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (named.valid() && settle_in(record, named.get(), [](const std::string&) {})) drop_backup_record(record);
}

// The folders below an open folder that are not there, each looked for once: a receipt lists tens of thousands of
// files in as many folders, of which a ".replaced" holds a few.
class MissingFolders {
 public:
  explicit MissingFolders(int base) : base_(base) {}

  // Whether `relative`, or a folder above it, was found not there.
  bool known(std::string_view relative) const {
    for (std::size_t end = relative.find('/');; end = relative.find('/', end + 1)) {
      if (missing_.contains(relative.substr(0, end))) return true;
      if (end == std::string_view::npos) return false;
    }
  }
  // Learns the first folder on the way to `relative` that is not there.
  void learn(std::string_view relative) {
    for (std::size_t end = relative.find('/');; end = relative.find('/', end + 1)) {
      const auto found = find_folder(base_, std::string(relative.substr(0, end)));
      if (!found || !*found) {
        missing_.emplace(relative.substr(0, end));
        return;
      }
      if (end == std::string_view::npos) return;
    }
  }

 private:
  int base_;
  std::set<std::string, std::less<>> missing_;
};

// Whether a file the receipt in place lists waits in the ".replaced" of a staging folder by that very digest. The
// smallest such file alone is hashed, as a move-in puts aside only files that receipt lists by their digests, and
// only one no longer than kMaxJudgedFileBytes.
bool waits_put_aside(int aside, const ReceiptListing& in_place) {
  auto smallest = in_place.files.end();
  std::uint64_t smallest_size = kMaxJudgedFileBytes;
  MissingFolders missing(aside);
  for (auto listed = in_place.files.begin(); listed != in_place.files.end(); ++listed) {
    const PathParts parts = parts_of(listed->first);
    if (missing.known(parts.folder)) continue;
    const auto folder = find_folder(aside, parts.folder);
    if (!folder || !*folder) {
      missing.learn(parts.folder);
      continue;
    }
    const auto info = entry_info((**folder).get(), parts.name);
    if (!info || !S_ISREG(info->st_mode) || static_cast<std::uint64_t>(info->st_size) > smallest_size) continue;
    smallest = listed;
    smallest_size = static_cast<std::uint64_t>(info->st_size);
  }
  if (smallest == in_place.files.end()) return false;
  const auto& [path, sha256] = *smallest;
  const PathParts parts = parts_of(path);
  const auto folder = find_folder(aside, parts.folder);
  const auto digest = folder && *folder ? digest_of_entry((**folder).get(), parts.name, path) : std::nullopt;
  return digest && digest->sha256 == sha256;
}

// A staging folder no record here names (the record lost with another computer's data folder) is the program's own
// cut-off move-in only when its digests prove it: its receipt is a backup's, the chosen folder's receipt is the one
// it was replacing, and a file that receipt lists waits in its ".replaced" by that very digest; or, the new receipt
// in, it keeps the replaced receipt beside the files put aside. The record such a move-in would have had; none
// otherwise. Judged without the folder's lock: a record found so is finished under it, every step proven again.
std::optional<BackupRecord> unrecorded_move_in(int staging, const std::string& name, const ReceiptListing& in_place) {
  const auto aside = open_folders_below(staging, std::string(kAsideFolderName), nullptr);
  if (!aside) return std::nullopt;
  BackupRecord found{.staging_name = name};
  // The put-aside file looked for first: the staging folder's receipt is read only when it could prove anything.
  if (entry_info(staging, kReceiptName) && !waits_put_aside(aside->get(), in_place)) return std::nullopt;
  if (const auto staged = read_receipt_listing(staging); staged && *staged) {
    found.new_receipt = (*staged)->sha256;
    found.earlier_receipt = in_place.sha256;
  } else {
    const auto kept = read_receipt_listing(aside->get());
    if (!kept || !*kept) return std::nullopt;
    found.new_receipt = in_place.sha256;
    found.earlier_receipt = (*kept)->sha256;
  }
  return found;
}

// The staging folders in `chosen` that no record here names, each judged once as it stands (kMaxStagingFoldersJudged
// of them at a time), and those proven cut-off move-ins finished, under the folder's lock. A receipt of 20,000 files
// beside 200 such folders took 71 s, every folder judged again at each backup with the lock held.
void settle_unrecorded(int chosen, std::vector<std::string> names, const BackupStepHook& step) {
  const std::vector<std::string> recorded = recorded_staging_names();
  std::erase_if(names, [&](const std::string& name) {
    return !is_staging_name(name) || std::ranges::find(recorded, name) != recorded.end();
  });
  if (names.empty()) return;
  // In name order, so that each settle goes on where the last stopped, past those judged.
  std::ranges::sort(names);
  const auto in_place = read_receipt_listing(chosen);
  if (!in_place || !*in_place) return;
  std::vector<BackupRecord> proven;
  std::size_t judged = 0;
  for (const std::string& name : names) {
    const FileDescriptor staging = zd::open_folder_below(chosen, name);
    if (!staging.valid() || judged_before(staging.get())) continue;
    if (judged++ == kMaxStagingFoldersJudged) break;
    if (auto found = unrecorded_move_in(staging.get(), name, **in_place)) {
      proven.push_back(std::move(*found));
    } else {
      remember_judged(staging.get());
    }
  }
  if (proven.empty()) return;
  const auto lock = BackupFolderLock::take(chosen, kNoWait);
  if (!lock) return;
  for (const BackupRecord& found : proven) {
    const FileDescriptor staging = zd::open_folder_below(chosen, found.staging_name);
    if (staging.valid()) finish_move_in(found, chosen, staging.get(), step);
  }
}

}  // namespace

Status move_in(RunningBackup& running, int destination, int staging, const ReceiptListing& receipt,
               const archive::ArchiveIndex& part, const BackupStepHook& step) {
  BackupRecord& record = running.record();
  // Back to a staging folder that only holds the new backup: removed whole, the record dropped after it.
  const auto given_up = [&](Status status) {
    if (!record.new_receipt.empty()) {
      record.new_receipt.clear();
      (void)running.update();
    }
    (void)remove_open_tree(destination, record.staging_name, staging);
    running.drop();
    return status;
  };
  // What the plan proves holds only while no other program moves files in here.
  const auto lock = BackupFolderLock::take(destination);
  if (!lock) return given_up(fail(lock.error()));
  // The earlier backup as it is now: another backup may have replaced it while this one was written.
  if (auto earlier_backup = check_earlier_backup(destination); !earlier_backup) return given_up(earlier_backup);
  if (auto same = check_earlier_backup_archives(destination, part); !same) return given_up(same);
  auto earlier = read_receipt_listing(destination);
  if (!earlier) return given_up(fail(std::move(earlier.error())));
  MoveIn mover(destination, staging, step);
  if (auto planned = mover.plan(receipt, *earlier, Run::kNew); !planned) return given_up(planned);

  record.new_receipt = receipt.sha256;
  record.earlier_receipt = *earlier ? (*earlier)->sha256 : std::string();
  if (auto recorded = running.update(); !recorded) {
    record.new_receipt.clear();
    return given_up(recorded);
  }
  step("recorded the move-in");
  Status moved = mover.move();
  if (moved) moved = mover.take_receipt(*earlier);
  if (!moved) {
    // What cannot be put back stays recorded for the next settle, which finishes the move-in.
    if (mover.undo()) return given_up(moved);
    return moved;
  }
  (void)clear_staging(destination, record.staging_name, staging,
                      [](int, const std::string&, const std::string&) { return true; }, step);
  running.drop();
  return {};
}

void settle_interrupted_backups(int chosen, const BackupStepHook& step) {
  const std::string chosen_identity = lasting_identity_text(chosen);
  for (const BackupRecord& record : interrupted_backup_records()) {
    if (!claim_record(record.journal)) continue;
    if (!is_staging_name(record.staging_name)) {
      drop_backup_record(record);
    } else if (entry_info(chosen, record.staging_name) || record.destination_identity == chosen_identity) {
      // Here, or the drive back at another mount folder.
      if (settle_in(record, chosen, step)) drop_backup_record(record);
    } else {
      settle_in_background(record.journal, [record] { settle_at_its_folder(record); });
      continue;
    }
    release_record(record.journal);
  }
  if (auto names = names_in_folder(chosen)) settle_unrecorded(chosen, std::move(*names), step);
}

}  // namespace zd::backup
