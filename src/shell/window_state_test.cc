/*
 * Checks that the state file round-trips a frame with a negative x together with the maximized
 * flag. Also checks that a missing file, text that is no key file, a missing height, a non-numeric
 * width and a zero width each read back as no state.
 */
#include "shell/window_state.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace zd {
namespace {

TEST(WindowStateFile, KeepsWhatItWasGiven) {
  testing::TempDir dir;
  // The nested folders do not exist yet, so the write must create them.
  const auto file = dir / "state" / "com.quorvane.file" / "window-state.ini";
  ASSERT_TRUE(write_window_state(file, {{-20, 64, 1300, 777}, true}));
  const auto read = read_window_state(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->frame.x, -20);
  EXPECT_EQ(read->frame.y, 64);
  EXPECT_EQ(read->frame.width, 1300);
  EXPECT_EQ(read->frame.height, 777);
  EXPECT_TRUE(read->maximized);
}

TEST(WindowStateFile, AnythingButACompleteStateOpensTheWindowAsNew) {
  testing::TempDir dir;
  EXPECT_FALSE(read_window_state(dir / "missing.ini").has_value());
  const char* files[] = {
      "not a key file",
      "[main]\nx=1\ny=2\nwidth=800\nmaximized=false\n",
      "[main]\nx=1\ny=2\nwidth=wide\nheight=600\nmaximized=false\n",
      "[main]\nx=1\ny=2\nwidth=0\nheight=600\nmaximized=false\n",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    // Each pass overwrites the same file, so each read sees only that case's text.
    testing::write_file(dir / "state.ini", text);
    EXPECT_FALSE(read_window_state(dir / "state.ini").has_value());
  }
}

}  // namespace
}  // namespace zd
