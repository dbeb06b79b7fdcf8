#include "archive/leased_mapping.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "archive/index_file.h"
#include "archive/index_repairs.h"
#include "archive/record_writer.h"
#include "base/file_descriptor.h"
#include "base/testing/temp_dir.h"

extern char** environ;

namespace zd::archive {
namespace {

using testing::TempDir;
using testing::write_file;

// Several pages, so that a cut file would leave most of the mapping past its end.
std::string long_text() {
  std::string text;
  for (int line = 0; text.size() < 64 * 1024; ++line) text += "line " + std::to_string(line) + "\n";
  return text;
}

// Empties the file from a shell, which opens it to write and waits on our lease until the mapping is copied; its
// exit status.
int cut_by_another_program(const std::filesystem::path& file) {
  std::vector<std::string> args{"sh", "-c", ": > \"$1\"", "sh", file.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LeasedMapping, KeepsItsBytesWhenTheFileIsCutOrRewrittenInPlace) {
  TempDir dir;
  const std::string text = long_text();
  write_file(dir / "a.txt", text);
  auto by_program = LeasedMapping::map(dir / "a.txt");
  if (by_program == nullptr) GTEST_SKIP() << "no leased mapping on this file system";
  auto by_us = LeasedMapping::map(dir / "a.txt");
  ASSERT_NE(by_us, nullptr);
  EXPECT_EQ(by_program->bytes(), text);

  // Another program cuts the file, then this one cuts it and rewrites it through an open file of its own.
  EXPECT_EQ(cut_by_another_program(dir / "a.txt"), 0);
  EXPECT_EQ(::truncate((dir / "a.txt").c_str(), 1), 0);
  EXPECT_EQ(by_program->bytes(), text);
  EXPECT_EQ(by_us->bytes(), text);
  write_file(dir / "a.txt", "new");
  EXPECT_EQ(by_program->bytes(), text);
  EXPECT_EQ(by_us->bytes(), text);
  EXPECT_EQ(testing::read_file(dir / "a.txt"), "new");

  // Mapped again, the file gives its new bytes.
  auto again = LeasedMapping::map(dir / "a.txt");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->bytes(), "new");
}

// A parse lets go of the pages it has passed; they read the same, and a lease broken afterwards still copies them,
// and after the copy nothing is let go of, for the copy is the bytes' only home.
TEST(LeasedMapping, PagesLetGoOfReadTheSameBeforeAndAfterALeaseBreak) {
  TempDir dir;
  std::string text;
  for (int line = 0; text.size() < (9 << 20); ++line) text += "line " + std::to_string(line) + "\n";
  write_file(dir / "a.txt", text);
  auto mapping = LeasedMapping::map(dir / "a.txt");
  if (mapping == nullptr) GTEST_SKIP() << "no leased mapping on this file system";
  ASSERT_EQ(mapping->bytes(), text);

  mapping->let_go_of_pages_before(text.size() / 2);
  EXPECT_EQ(mapping->bytes(), text);
  EXPECT_EQ(cut_by_another_program(dir / "a.txt"), 0);
  mapping->let_go_of_pages_before(text.size());
  EXPECT_EQ(mapping->bytes(), text);
}

TEST(LeasedMapping, LeavesToTheCallerWhatItCannotMapUnderALease) {
  TempDir dir;
  write_file(dir / "empty.txt", "");
  write_file(dir / "open.txt", "text");
  std::filesystem::create_directories(dir / "folder");
  if (LeasedMapping::map(dir / "open.txt") == nullptr) GTEST_SKIP() << "no leased mapping on this file system";
  const FileDescriptor writer(::open((dir / "open.txt").c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(writer.valid());

  EXPECT_EQ(LeasedMapping::map(dir / "open.txt"), nullptr);
  EXPECT_EQ(LeasedMapping::map(dir / "empty.txt"), nullptr);
  EXPECT_EQ(LeasedMapping::map(dir / "folder"), nullptr);
  EXPECT_EQ(LeasedMapping::map(dir / "missing.txt"), nullptr);
}

TEST(LeasedMapping, TooManyAliveAtOnceLeavesTheRestToTheCaller) {
  TempDir dir;
  write_file(dir / "a.txt", "text");
  std::vector<std::shared_ptr<const LeasedMapping>> alive;
  for (auto mapping = LeasedMapping::map(dir / "a.txt"); mapping != nullptr; mapping = LeasedMapping::map(dir / "a.txt")) {
    alive.push_back(std::move(mapping));
  }
  if (alive.empty()) GTEST_SKIP() << "no leased mapping on this file system";
  EXPECT_GE(alive.size(), 16u);
  alive.pop_back();
  EXPECT_NE(LeasedMapping::map(dir / "a.txt"), nullptr);
}

// The catalogue's thumbnails are views of the mapped file: a program that cuts index.json in place takes nothing
// from a catalogue already loaded, and a load while the file is open for writing elsewhere reads it instead.
TEST(LoadIndexMapped, ThumbnailsOutliveTheFileCutInPlace) {
  TempDir dir;
  ArchiveIndex index = default_catalogue();
  Asset asset;
  asset.id = "a1";
  asset.collection_id = index.collections[0].id;
  asset.archive_id = index.archives[0].id;
  // Not a JPEG, so the thumbnail store leaves it inline.
  asset.thumbnail_data_url = SharedText("data:image/png;base64," + std::string(256 * 1024, 'Q'));
  index.assets.push_back(asset);
  std::unique_lock lock(INDEX_LOCK);
  ASSERT_TRUE(save_index(dir.path(), index));
  auto loaded = load_index(dir.path());
  ASSERT_TRUE(loaded) << loaded.error();

  EXPECT_EQ(cut_by_another_program(dir / "index.json"), 0);
  EXPECT_EQ(loaded->assets[0].thumbnail_data_url, asset.thumbnail_data_url);

  const std::string text = serialize_index(index);
  write_file(dir / "index.json", text);
  const FileDescriptor writer(::open((dir / "index.json").c_str(), O_WRONLY | O_CLOEXEC));
  auto read = load_index(dir.path());
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->assets, loaded->assets);
}

}  // namespace
}  // namespace zd::archive
