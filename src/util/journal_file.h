#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd {

// A journal: a file "<prefix><uuid><suffix>" naming what an operation on an Archive is about to change, so that a
// start after a kill can settle it. Journals are the program's own records, so they live in its private data folder
// ("journals"), never in a folder others may write into or copy: each records the Archive root it is for, by its
// file system's UUID and its inode where the system gives the UUID (so that a root whose drive comes back on another
// port is found again), else by its device and inode. Its content is a magic line, that identity, then records of a fixed number of fields, each field
// ended by a NUL byte (paths are bytes). Written atomically and private; records may be added later, one write each.
// The most records a journal holds: a move or a restore of a hundred thousand packages writes two for each. More is
// no journal the program wrote.
inline constexpr std::size_t kMostJournalRecords = 1'000'000;

struct JournalKind {
  std::string_view prefix;
  std::string_view suffix;
  std::string_view magic;
  std::size_t fields_per_record;
  // The folder of the private data folder it lives in: "journals" for records of work under way, another for records
  // kept for good.
  std::string_view folder = "journals";
  // The most records a run writes into one journal of the kind; a kind of one record is written whole with it, and a
  // journal of any other count is damaged.
  std::size_t most_records = kMostJournalRecords;
};

// A new journal for `root` of `fields` (whole records).
Result<std::filesystem::path> write_journal(const std::filesystem::path& root, const JournalKind& kind,
                                            std::span<const std::string> fields);
// Replaces the records of a journal that write_journal made with `fields`, atomically and in the same place, as
// the operation it names moves on; it stays the journal of the root it was written for.
Status rewrite_journal(const std::filesystem::path& journal, const JournalKind& kind,
                       std::span<const std::string> fields);
// Adds whole records to a journal. Not flushed: it tells of folders made since the journal was written, which a
// power cut may take with it; a record a kill cuts off is not read.
Status append_journal(const std::filesystem::path& journal, std::span<const std::string> fields);
void drop_journal(const std::filesystem::path& journal);

struct Journal {
  std::filesystem::path file;
  std::vector<std::vector<std::string>> records;  // each its fields
};

// The journals of the kind written for `root`, with their records; the temporary files of journal writes a kill cut
// off are removed on the way. Journals of other roots are left as they are. A damaged journal (a field or a count of
// records past what the program writes for the kind, or a record of empty fields alone, as a hole of NUL bytes makes)
// is set aside before any record is built, so that no later start reads it again.
std::vector<Journal> find_journals(const std::filesystem::path& root, const JournalKind& kind);

// Renames a damaged journal aside with ".damaged" added, kept for whoever looks into the data folder: for a reader
// that finds a record no run of the program writes. A failure leaves it for the next start.
void set_journal_aside(const std::filesystem::path& journal);

}  // namespace zd
