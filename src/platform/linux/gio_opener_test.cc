#include "platform/linux/gio_opener.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "base/testing/temp_dir.h"
#include "platform/linux/testing/recording_handler.h"

namespace zd {
namespace {

using testing::TempDir;

// The desktop's default application gets the file's path; a type no application takes is refused with the user's
// sentence. One test: GIO reads the XDG folders once per process.
TEST(GioOpener, StartsTheDefaultApplicationOrSaysTheFileCouldNotBeOpened) {
  const TempDir dir;
  ASSERT_EQ(setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1), 0);
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1), 0);
  testing::install_recording_handler(dir / "data", dir / "config", "text/plain", dir / "record");

  const auto notes = dir / "a folder" / "notes #1.txt";
  std::filesystem::create_directories(notes.parent_path());
  testing::write_file(notes, "plain text\n");
  ASSERT_TRUE(GioOpener().open(notes));
  EXPECT_EQ(testing::wait_for_record(dir / "record"), notes.string() + "\n");

  const auto unknown = dir / "blob.zdunknown";
  testing::write_file(unknown, std::string("\x00\x01\x02\xff", 4));
  EXPECT_EQ(GioOpener().open(unknown).error(), kFileNotOpenedText);
  EXPECT_EQ(GioOpener().open(dir / "missing.zdunknown").error(), kFileNotOpenedText);
}

}  // namespace
}  // namespace zd
