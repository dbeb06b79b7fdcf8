#include "original/preview_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/testing/second_user.h"
#include "base/testing/temp_dir.h"
#include "util/app_identity.h"

namespace zd::original {
namespace {

using zd::testing::TempDir;

std::filesystem::path record_file(const TempDir& home) { return home / kBundleId / kPreviewRecordFileName; }

// The read calls this process has made so far.
std::uint64_t reads_so_far() {
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    std::uint64_t value = 0;
    io >> value;
    if (key == "syscr:") return value;
  }
  ADD_FAILURE() << "no read count in /proc/self/io";
  return 0;
}

// A listing looks up every preview folder: the record is read once for them all, and again only when it changed.
// Each lookup once read and parsed it whole (0.69 s at 4 MiB).
TEST(PreviewRecord, IsReadOnceForManyLookupsAndAgainWhenItChanges) {
  TempDir home;
  const zd::testing::SecondUser data_folder(home.path());
  std::string record;
  for (int i = 0; i < 1000; ++i) record += "a" + std::to_string(i) + " 1 " + std::to_string(i) + "\n";
  zd::testing::write_file(record_file(home), record);
  // Read, then written by the program, which keeps what it wrote.
  ASSERT_TRUE(record_preview_folder("b1", {2, 1}));

  const std::uint64_t before = reads_so_far();
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(is_recorded_preview_folder("a" + std::to_string(i), {1, ino_t(i)}));
  EXPECT_LT(reads_so_far() - before, 10u);

  // What the program writes and what changes from outside are both seen.
  forget_preview_folder("a7");
  EXPECT_FALSE(is_recorded_preview_folder("a7", {1, 7}));
  zd::testing::write_file(record_file(home), "a7 1 70\n");
  EXPECT_TRUE(is_recorded_preview_folder("a7", {1, 70}));
  EXPECT_FALSE(is_recorded_preview_folder("a8", {1, 8}));
}

}  // namespace
}  // namespace zd::original
