#include "backup/backup_record.h"

#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "util/app_data_dir.h"
#include "util/journal_file.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

// One record: the chosen folder and its lasting identity, the staging folder's name and token, the new receipt's and
// the earlier one's digest.
constexpr JournalKind kBackupJournal{
    .prefix = ".backup-", .suffix = ".journal", .magic = "ZDBK2\n", .fields_per_record = 6, .most_records = 1};

// The journals of the backups this process runs: a settle leaves them.
std::mutex running_mutex;
std::set<fs::path> running_journals;

std::vector<std::string> fields_of(const BackupRecord& record) {
  return {record.destination.native(), record.destination_identity, record.staging_name, record.staging_token,
          record.new_receipt, record.earlier_receipt};
}

std::optional<BackupRecord> record_from(const fs::path& journal, const std::vector<std::string>& fields) {
  BackupRecord record{.journal = journal,
                      .destination = fields[0],
                      .destination_identity = fields[1],
                      .staging_name = fields[2],
                      .staging_token = fields[3],
                      .new_receipt = fields[4],
                      .earlier_receipt = fields[5]};
  if (record.destination.empty() || record.staging_token.empty()) return std::nullopt;
  return record;
}

std::vector<Journal> backup_journals() {
  const auto data_folder = app_data_dir();
  if (!data_folder) return {};
  // Only this data folder's: records copied in with another's files name their places, not ours.
  return find_journals(*data_folder, kBackupJournal);
}

}  // namespace

Result<RunningBackup> RunningBackup::start(const fs::path& destination, std::string destination_identity,
                                           std::string staging_name, std::string staging_token) {
  const auto data_folder = app_data_dir();
  if (!data_folder) return fail(data_folder.error());
  BackupRecord record{.destination = destination,
                      .destination_identity = std::move(destination_identity),
                      .staging_name = std::move(staging_name),
                      .staging_token = std::move(staging_token)};
  // Marked running as it is written, so that no settle in between takes it for a cut-off one.
  const std::lock_guard lock(running_mutex);
  auto journal = write_journal(*data_folder, kBackupJournal, fields_of(record));
  if (!journal) return fail(std::move(journal.error()));
  record.journal = std::move(*journal);
  running_journals.insert(record.journal);
  return RunningBackup(std::move(record));
}

RunningBackup::RunningBackup(RunningBackup&& other) noexcept
    : record_(std::move(other.record_)), running_(std::exchange(other.running_, false)) {}

RunningBackup::~RunningBackup() {
  if (!running_) return;
  const std::lock_guard lock(running_mutex);
  running_journals.erase(record_.journal);
}

Status RunningBackup::update() const {
  // Under the lock a settle lists journals by, which clears the temporary files of journal writes it finds.
  const std::lock_guard lock(running_mutex);
  return rewrite_journal(record_.journal, kBackupJournal, fields_of(record_));
}

void RunningBackup::drop() { drop_backup_record(record_); }

std::vector<BackupRecord> interrupted_backup_records() {
  std::vector<Journal> journals;
  {
    const std::lock_guard lock(running_mutex);
    for (Journal& journal : backup_journals()) {
      if (!running_journals.contains(journal.file)) journals.push_back(std::move(journal));
    }
  }
  std::vector<BackupRecord> records;
  for (const Journal& journal : journals) {
    if (auto record = record_from(journal.file, journal.records.front())) {
      records.push_back(std::move(*record));
    } else {
      set_journal_aside(journal.file);  // no backup records this
    }
  }
  return records;
}

std::vector<std::string> recorded_staging_names() {
  std::vector<std::string> names;
  const std::lock_guard lock(running_mutex);
  for (const Journal& journal : backup_journals()) {
    names.push_back(journal.records.front()[2]);
  }
  return names;
}

void drop_backup_record(const BackupRecord& record) { drop_journal(record.journal); }

}  // namespace zd::backup
