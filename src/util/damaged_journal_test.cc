#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/testing/second_user.h"
#include "base/testing/temp_dir.h"
#include "util/journal_file.h"

namespace zd {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr JournalKind kKind{"test-", ".journal", "ZDTEST1\n", 3};

// A journal is a few small records: one with a field or a count of records past anything the program writes is set
// aside unread, and no later start reads it again; the journals beside it are read as ever. A hole of NUL bytes in
// a journal once made each NUL a field: 44.7 s and 3.6 GB at every start.
TEST(Journals, ADamagedJournalIsSetAsideUnread) {
  TempDir home;
  const testing::SecondUser data_folder(home.path());
  TempDir root;
  const std::string record[] = {"made", "a1", ""};
  const fs::path good = write_journal(root.path(), kKind, record).value();

  const struct {
    const char* damage;
    void (*make)(const fs::path&);
  } cases[] = {
      // 4 MiB of NUL bytes on no disk: over a million records of empty fields.
      {"a hole of NUL bytes",
       [](const fs::path& journal) { fs::resize_file(journal, fs::file_size(journal) + (4 << 20)); }},
      {"a field longer than any path",
       [](const fs::path& journal) { ASSERT_TRUE(append_journal(journal, {{std::string(5000, 'x')}})); }},
      // Just under the bound of records, as many records of empty fields: read whole, 292 MB at every start, never
      // dropped. No record the program writes is of empty fields alone.
      {"a hole of NUL bytes within the bound of records",
       [](const fs::path& journal) {
         fs::resize_file(journal, fs::file_size(journal) + (kMostJournalRecords - 2) * kKind.fields_per_record);
       }},
      {"a record of empty fields",
       [](const fs::path& journal) { ASSERT_TRUE(append_journal(journal, {{"", "", ""}})); }},
  };
  for (const auto& c : cases) {
    const fs::path damaged = write_journal(root.path(), kKind, record).value();
    c.make(damaged);
    const auto size = fs::file_size(damaged);
    const auto journals = find_journals(root.path(), kKind);
    ASSERT_EQ(journals.size(), 1u) << c.damage;
    EXPECT_EQ(journals[0].file, good) << c.damage;
    const std::vector<std::vector<std::string>> records = {{"made", "a1", ""}};
    EXPECT_EQ(journals[0].records, records) << c.damage;
    fs::path aside = damaged;
    aside += ".damaged";
    EXPECT_FALSE(fs::exists(damaged)) << c.damage;
    EXPECT_EQ(fs::file_size(aside), size) << c.damage;
  }
  EXPECT_EQ(find_journals(root.path(), kKind).size(), 1u);
}

// A journal holds no more records than a run of its kind writes: a kind of one record is damaged with any other
// count, and set aside by every reader (a seal's, a delete's and a place's journal of two records were once passed
// over at every start, never set aside).
TEST(Journals, AJournalOfMoreRecordsThanItsKindWritesIsSetAside) {
  TempDir home;
  const testing::SecondUser data_folder(home.path());
  TempDir root;
  const std::vector<std::string> record{"made", "a1", ""};
  const auto records_of = [&](std::size_t count) {
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < count; ++i) fields.insert(fields.end(), record.begin(), record.end());
    return fields;
  };
  const JournalKind one{.prefix = "one-", .suffix = ".journal", .magic = "ZDONE1\n", .fields_per_record = 3,
                        .most_records = 1};
  const JournalKind three{.prefix = "three-", .suffix = ".journal", .magic = "ZDTHREE1\n", .fields_per_record = 3,
                          .most_records = 3};
  const struct {
    const JournalKind& kind;
    std::size_t records;
    bool read;
  } cases[] = {
      {one, 1, true}, {one, 0, false}, {one, 2, false}, {three, 0, true}, {three, 3, true}, {three, 4, false},
  };
  for (const auto& c : cases) {
    const fs::path journal = write_journal(root.path(), c.kind, records_of(c.records)).value();
    const auto found = find_journals(root.path(), c.kind);
    EXPECT_EQ(found.size(), c.read ? 1u : 0u) << c.kind.prefix << c.records;
    EXPECT_EQ(fs::exists(journal), c.read) << c.kind.prefix << c.records;
    if (c.read) {
      EXPECT_EQ(found[0].records.size(), c.records) << c.kind.prefix << c.records;
      drop_journal(journal);
    }
  }
}

// A journal names the Archive root it was written for: another root's journals are never read for this one, and a
// link in the journals folder, wherever it leads, is no journal of the program's.
TEST(Journals, OnlyThisRootsOwnJournalsAreRead) {
  TempDir home;
  const testing::SecondUser data_folder(home.path());
  TempDir root;
  TempDir other_root;
  const std::string ours[] = {"ours", "a1", ""};
  const std::string theirs[] = {"theirs", "a2", ""};
  const fs::path our_journal = write_journal(root.path(), kKind, ours).value();
  const fs::path their_journal = write_journal(other_root.path(), kKind, theirs).value();
  // A journal of this root moved out of the folder, and a link to it left under a journal's name.
  const fs::path elsewhere = home / "kept-elsewhere";
  fs::rename(write_journal(root.path(), kKind, theirs).value(), elsewhere);
  fs::create_symlink(elsewhere, our_journal.parent_path() / "test-link.journal");

  const auto journals = find_journals(root.path(), kKind);
  ASSERT_EQ(journals.size(), 1u);
  EXPECT_EQ(journals[0].file, our_journal);
  EXPECT_EQ(journals[0].records, (std::vector<std::vector<std::string>>{{"ours", "a1", ""}}));
  const auto others = find_journals(other_root.path(), kKind);
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0].file, their_journal);
}

}  // namespace
}  // namespace zd
