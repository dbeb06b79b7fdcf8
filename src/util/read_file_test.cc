/*
 * Tests the bounded readers on real files: bounds, links followed or refused, things that are no
 * regular file, and a /proc file whose stated size is zero.
 */
#include "util/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "base/testing/temp_dir.h"

namespace zd {
namespace {

using testing::TempDir;

// Folds success and failure into one string so a table of cases can compare both.
std::string read_text(const std::filesystem::path& path, std::size_t max_bytes, FinalLink link) {
  const auto bytes = read_file_bytes(path, max_bytes, link);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "error: " + bytes.error();
}

TEST(ReadFileBytes, ReadsARegularFileWithinItsBound) {
  TempDir dir;
  testing::write_file(dir / "five", "12345");
  testing::write_file(dir / "empty", "");
  std::filesystem::create_symlink(dir / "five", dir / "link");
  EXPECT_EQ(read_text(dir / "five", 5, FinalLink::kRefuse), "12345");
  // An empty file fits a bound of 0: the read into the one byte of room comes back with nothing.
  EXPECT_EQ(read_text(dir / "empty", 0, FinalLink::kRefuse), "");
  EXPECT_EQ(read_text(dir / "link", 5, FinalLink::kFollow), "12345");
}

// Refused before a byte is read, and at once: none of these blocks or grows.
TEST(ReadFileBytes, RefusesWhatIsNoRegularFileOrLongerThanTheBound) {
  TempDir dir;
  testing::write_file(dir / "five", "12345");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // /dev/zero is a character device. Followed, it is refused as no regular file. Refused as a
  // link, the open with O_NOFOLLOW fails with ELOOP.
  std::filesystem::create_symlink("/dev/zero", dir / "zero");
  std::filesystem::create_symlink(dir / "five", dir / "link");
  testing::write_file(dir / "sparse", "");
  // A 4 GiB sparse file uses no disk space, yet its stated size is over the 1 MiB bound, so it is
  // refused before any read.
  std::filesystem::resize_file(dir / "sparse", std::uintmax_t{1} << 32);
  const struct {
    const char* name;
    std::size_t max_bytes;
    FinalLink link;
    std::string error;
  } cases[] = {
      {"five", 4, FinalLink::kRefuse, "File too large (os error 27)"},
      {"sparse", 1 << 20, FinalLink::kRefuse, "File too large (os error 27)"},
      {"folder", 100, FinalLink::kRefuse, "Is a directory (os error 21)"},
      {"fifo", 100, FinalLink::kFollow, "Invalid argument (os error 22)"},
      {"zero", 100, FinalLink::kFollow, "Invalid argument (os error 22)"},
      {"zero", 100, FinalLink::kRefuse, "Too many levels of symbolic links (os error 40)"},
      {"link", 100, FinalLink::kRefuse, "Too many levels of symbolic links (os error 40)"},
      {"missing", 100, FinalLink::kFollow, "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_text(dir / c.name, c.max_bytes, c.link), "error: " + c.error) << c.name;
  }
}

// A /proc file states a size of 0 and is read on until its end, within the bound all the same.
TEST(ReadFile, ReadsPastTheStatedSizeUpToTheBound) {
  // The default bound lets the read go on to the real end of the file.
  const auto text = read_text_file("/proc/self/status");
  ASSERT_TRUE(text) << text.error();
  EXPECT_TRUE(text->starts_with("Name:")) << *text;
  EXPECT_TRUE(text->ends_with("\n")) << *text;
  EXPECT_EQ(read_text("/proc/self/status", 1 << 20, FinalLink::kFollow).substr(0, 5), "Name:");
  // With room starting at 1, each full read doubles it (1, 2, 4, 8) until it is capped at 11. The
  // 11th byte is then over the bound of 10, so the result is EFBIG.
  EXPECT_EQ(read_text("/proc/self/status", 10, FinalLink::kFollow), "error: File too large (os error 27)");
  EXPECT_EQ(read_text_file("/proc/self/status", 10).error(), "File too large (os error 27)");
}

}  // namespace
}  // namespace zd
