#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace zd::backup {

// A backup names what it is about to make in a record in the program's private data folder before it makes it, and
// drops the record once its work is done or undone. The staging folder is named with a token (util/folder_below.h):
// its token file, written into it first, tells it from any folder put at its name, wherever its drive comes back
// (another port, another mount folder). After a kill only a staging folder that holds the record's token is settled,
// each file it moves or removes proven by its digest; a folder of a like name that no record names is left to the
// digests alone (settle_interrupted_backups).

struct BackupRecord {
  std::filesystem::path journal{};      // the record's own file
  std::filesystem::path destination{};  // the chosen folder as it was opened
  std::string destination_identity{};   // lasting_identity_text of it
  std::string staging_name{};           // the hidden folder in it that the new backup is written into
  std::string staging_token{};          // the digest of that folder's token file
  // The SHA-256 of the new backup's receipt once the backup is checked: from then on it is being moved in. And of
  // the earlier receipt it replaces, empty when there was none.
  std::string new_receipt{};
  std::string earlier_receipt{};
};

// The record of a backup while this process runs it: kept from every settle until it is dropped (the work done or
// undone) or let go (left for the next settle to finish).
class RunningBackup {
 public:
  // Writes the first record: the staging folder about to be made in the chosen folder, with its token.
  static Result<RunningBackup> start(const std::filesystem::path& destination, std::string destination_identity,
                                     std::string staging_name, std::string staging_token);
  RunningBackup(RunningBackup&& other) noexcept;
  RunningBackup& operator=(RunningBackup&&) = delete;
  ~RunningBackup();

  BackupRecord& record() { return record_; }
  // Writes the record as it stands now in the place of the last one.
  Status update() const;
  void drop();

 private:
  explicit RunningBackup(BackupRecord record) : record_(std::move(record)) {}

  BackupRecord record_;
  bool running_ = true;
};

// The records that backups cut off left in this data folder (not copied into it with another's files), none of
// them running in this process.
std::vector<BackupRecord> interrupted_backup_records();

// The staging folders named by the records of this data folder, running or not.
std::vector<std::string> recorded_staging_names();

// Drops the record of work settled or given up.
void drop_backup_record(const BackupRecord& record);

}  // namespace zd::backup
