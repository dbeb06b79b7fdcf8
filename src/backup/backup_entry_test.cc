#include "backup/backup_entry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/testing/temp_dir.h"
#include "util/file_digest.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;
using zd::testing::TempDir;
using zd::testing::write_file;

constexpr std::uint64_t kGiB = 1'073'741'824;

// A folder with one of each kind of entry a backup may hold, whether it should or not.
struct Entries {
  Entries() {
    write_file(dir / "file", "abcdef");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "file", dir / "link");
    fs::create_directory_symlink(dir / "folder", dir / "folder-link");
    EXPECT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  }
  TempDir dir;
};

TEST(BackupEntry, OnlyARealFolderIsPlain) {
  Entries e;
  EXPECT_TRUE(is_plain_folder(e.dir.path()));
  EXPECT_TRUE(is_plain_folder(e.dir / "folder"));
  for (const char* name : {"file", "link", "folder-link", "fifo", "missing"}) {
    EXPECT_FALSE(is_plain_folder(e.dir / name)) << name;
  }
  EXPECT_FALSE(is_plain_folder(e.dir.path().native() + std::string("\0/folder", 8)));
}

// Every entry that is not a regular file is refused with its full path, without waiting on a pipe.
TEST(BackupEntry, OpensOnlyRegularFilesAndNamesTheFullPath) {
  Entries e;
  EXPECT_TRUE(open_backup_entry(e.dir / "file"));
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"missing", "The backup is missing "}, {"link", "The backup entry "}, {"folder", "The backup entry "},
      {"folder-link", "The backup entry "},  {"fifo", "The backup entry "},
  };
  for (const auto& c : cases) {
    const fs::path path = e.dir / c.name;
    const std::string expected =
        std::string(c.text) + path.native() +
        (std::string_view(c.text).starts_with("The backup is") ? "." : " is not a plain file.");
    EXPECT_EQ(open_backup_entry(path).error(), expected) << c.name;
  }
  // A NUL would cut the path short for the system: the entry named cannot be examined, and the text shows it.
  const std::string with_nul = (e.dir / "file").native() + std::string("\0x", 2);
  EXPECT_EQ(open_backup_entry(with_nul).error(), "The backup is missing " + (e.dir / "file").native() + "\uFFFDx.");
}

TEST(BackupEntry, ReadsAndHashesUpToTheLimitAndNoFurther) {
  TempDir dir;
  const fs::path path = dir / "entry";
  write_file(path, "abcdef");
  EXPECT_EQ(read_backup_entry(path, 6).value(), (std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
  EXPECT_EQ(hash_backup_entry(path, 6).value(), sha256_hex(std::string_view("abcdef")));
  const std::string too_large = "The backup entry " + path.native() + " is too large to restore.";
  EXPECT_EQ(read_backup_entry(path, 5).error(), too_large);
  EXPECT_EQ(hash_backup_entry(path, 5).error(), too_large);

  write_file(path, std::string((2 << 20) + 3, 'x'));  // over several pieces
  EXPECT_EQ(hash_backup_entry(path, (2 << 20) + 3).value(), sha256_hex(std::string((2 << 20) + 3, 'x')));
  EXPECT_EQ(hash_backup_entry(path, (2 << 20) + 2).error(),
            "The backup entry " + path.native() + " is too large to restore.");
  EXPECT_EQ(read_backup_entry(path, 1 << 20).error(),
            "The backup entry " + path.native() + " is too large to restore.");
}

TEST(BackupEntry, LimitsFollowThePathExactly) {
  const struct {
    const char* path;
    std::uint64_t limit;
  } cases[] = {
      {"assets/x/original.qvrproof", 2 * kGiB},   {"assets//original.qvrproof", 2 * kGiB},  // the id is never looked at
      {"assets/x/media/clip.mov", 2 * kGiB},      {"assets/x/media/clip.WAV", kGiB},
      {"assets/x/media/song.mp3", kGiB},          {"assets/x/media/notes", 2 * kGiB},
      {"assets/x/y/original.qvrproof", 64 << 20}, {"assets/x/./media/a.jpg", 64 << 20},
      {"Assets/x/original.qvrproof", 64 << 20},   {"assets/x/original.QVRPROOF", 64 << 20},
      {"assets/x/media/a/b.mov", 64 << 20},       {"assets/x/package.qvn", 64 << 20},
      {"assets/x/original.unlock", 64 << 20},     {"index.json", 64 << 20},
  };
  for (const auto& c : cases) EXPECT_EQ(backup_entry_limit(c.path), c.limit) << c.path;
}

// An original of exactly 2 GiB is hashed whole (the boundary itself is shown above with a small limit). Sparse,
// so only read, never stored.
TEST(BackupEntry, AnOriginalOfTwoGibibytesPasses) {
  TempDir dir;
  const fs::path path = dir / "original.qvrproof";
  write_file(path, "");
  fs::resize_file(path, 2 * kGiB);
  const auto limit = backup_entry_limit("assets/x/original.qvrproof");
  EXPECT_TRUE(hash_backup_entry(path, limit));
}

}  // namespace
}  // namespace zd::backup
