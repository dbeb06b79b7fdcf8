/*
 * Checks the order of the three candidates for a dialog's start folder, and which are passed over,
 * with real folders and a file in a temporary directory.
 */
#include "shell/dialog_folder.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace zd {
namespace {

TEST(DialogFolder, TheLastUsedFolderThenDocumentsThenHome) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "last");
  std::filesystem::create_directories(dir / "Documents");
  std::filesystem::create_directories(dir / "home");
  const auto gone = dir / "gone";
  testing::write_file(dir / "file", "x");
  struct Case {
    std::filesystem::path last, documents, home, expected;
  };
  // Each case skips one kind of unusable candidate: empty, missing, a plain file or relative; the
  // last has none usable and expects an empty path.
  for (const Case& c : {Case{dir / "last", dir / "Documents", dir / "home", dir / "last"},
                        Case{"", dir / "Documents", dir / "home", dir / "Documents"},
                        Case{gone, dir / "Documents", dir / "home", dir / "Documents"},
                        Case{dir / "file", gone, dir / "home", dir / "home"},
                        Case{"relative", "", dir / "home", dir / "home"},
                        Case{"", "", gone, ""}}) {
    EXPECT_EQ(dialog_start_folder(c.last, c.documents, c.home), c.expected) << c.last << ' ' << c.documents;
  }
  EXPECT_EQ(folder_of_choice(dir / "last" / "clip.mp4"), dir / "last");
}

}  // namespace
}  // namespace zd
