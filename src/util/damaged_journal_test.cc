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

}  // namespace
}  // namespace zd
