/*
 * Tests cache clearing, folder creation and path layout on a real temporary folder. A fixture sets
 * up a data home and a cache home with the data folder already present. Each test drives
 * clear_stale_web_caches or create_web_storage_folders and checks the folders and the marker
 * afterwards.
 */
#include "shell/web_storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/testing/temp_dir.h"

namespace zd {
namespace {

namespace fs = std::filesystem;

// A data home and a cache home in a temporary folder, laid out as the program lays them out.
class WebStorageTest : public ::testing::Test {
 protected:
  // dir_ is declared before storage_ and home_, so it is built first; reordering the members would
  // make these paths use an unbuilt TempDir.
  WebStorageTest()
      : storage_{.data_folder = dir_ / "data" / "com.quorvane.file" / "webkit",
                 .cache_folder = dir_ / "cache" / "com.quorvane.file",
                 .data_fence = dir_ / "data",
                 .cache_fence = dir_ / "cache"} {
    fs::create_directories(storage_.data_folder);
    // Only the cache fence exists at first; each test decides which caches to create.
    fs::create_directories(storage_.cache_fence);
  }

  void fill_caches() {
    for (const CacheFolder& cache : storage_.caches()) testing::write_file(cache.path / "entry", "cached");
  }
  bool any_cache_left() const {
    for (const CacheFolder& cache : storage_.caches())
      if (fs::exists(cache.path)) return true;
    return false;
  }
  void write_marker(std::string_view text) { testing::write_file(storage_.marker(), text); }

  testing::TempDir dir_;
  WebStorage storage_;
  const std::string home_ = dir_.path().string();
};

TEST_F(WebStorageTest, ClearsTheCachesWhenTheMarkerIsNotTheCurrentVersion) {
  // The stale cases are an older version, a longer one, an empty marker, a trailing dot, a leading
  // invalid byte, and no marker at all.
  for (const char* marker : std::initializer_list<const char*>{"0.1.4", "0.1.50", "", "0.1.5.", "\xff" "0.1.5", nullptr}) {
    fill_caches();
    if (marker != nullptr) {
      write_marker(marker);
    } else {
      // Each loop pass starts with the marker the last pass wrote, so the null case deletes it.
      fs::remove(storage_.marker());
    }
    clear_stale_web_caches(home_.c_str(), storage_);
    EXPECT_FALSE(any_cache_left()) << (marker ? marker : "(no marker)");
    // The marker is rewritten to the exact version, with no trimming left over.
    EXPECT_EQ(testing::read_file(storage_.marker()), "0.1.5");
  }
}

TEST_F(WebStorageTest, KeepsTheCachesWhenTheMarkerIsCurrent) {
  // Surrounding whitespace still counts as current.
  for (const char* marker : {"0.1.5", "0.1.5\n", " 0.1.5\r\n"}) {
    fill_caches();
    write_marker(marker);
    clear_stale_web_caches(home_.c_str(), storage_);
    EXPECT_TRUE(fs::exists(storage_.cache_folder / "entry"));
    // The marker is not rewritten when current; its text stays as it was written.
    EXPECT_EQ(testing::read_file(storage_.marker()), marker);
  }
}

TEST_F(WebStorageTest, DoesNothingWithoutAnAbsoluteHome) {
  fill_caches();
  // Null, empty and relative homes are all refused before the marker is even read.
  for (const char* home : std::initializer_list<const char*>{nullptr, "", "relative/home"}) {
    clear_stale_web_caches(home, storage_);
    EXPECT_TRUE(fs::exists(storage_.cache_folder / "entry"));
    EXPECT_FALSE(fs::exists(storage_.marker()));
  }
}

TEST_F(WebStorageTest, DoesNothingWhenTheDataFenceIsMissing) {
  fill_caches();
  // Removing the data home makes the data fence impossible to resolve.
  fs::remove_all(dir_ / "data");
  clear_stale_web_caches(home_.c_str(), storage_);
  EXPECT_TRUE(fs::exists(storage_.cache_folder / "entry"));
  EXPECT_FALSE(fs::exists(storage_.marker()));
}

TEST_F(WebStorageTest, OnlyTheCachesThatExistAreRemoved) {
  testing::write_file(storage_.cache_folder / "WebKitCache" / "entry", "cached");
  clear_stale_web_caches(home_.c_str(), storage_);
  EXPECT_FALSE(any_cache_left());
  // Removing the caches never takes the fence with them.
  EXPECT_TRUE(fs::exists(storage_.cache_fence));
  EXPECT_EQ(testing::read_file(storage_.marker()), "0.1.5");
}

TEST_F(WebStorageTest, NeverFollowsALinkOutOfItsFence) {
  // The cache folder is a link to a folder elsewhere: neither the link nor what it points to is touched,
  // and the caches inside it resolve outside the fence.
  testing::write_file(dir_ / "elsewhere" / "CacheStorage" / "keep", "mine");
  testing::write_file(dir_ / "elsewhere" / "WebKitCache" / "keep", "mine");
  // The cache folder itself becomes a link that points outside its fence.
  fs::create_directory_symlink(dir_ / "elsewhere", storage_.cache_folder);
  clear_stale_web_caches(home_.c_str(), storage_);
  EXPECT_TRUE(fs::is_symlink(storage_.cache_folder));
  EXPECT_EQ(testing::read_file(dir_ / "elsewhere" / "CacheStorage" / "keep"), "mine");
  EXPECT_EQ(testing::read_file(dir_ / "elsewhere" / "WebKitCache" / "keep"), "mine");
  // Nothing is removed, but the marker is still written.
  EXPECT_EQ(testing::read_file(storage_.marker()), "0.1.5");
}

TEST_F(WebStorageTest, ALinkInsideACacheIsRemovedNotFollowed) {
  testing::write_file(dir_ / "elsewhere" / "keep", "mine");
  fs::create_directories(storage_.cache_folder);
  // The link's target lies outside the fence; only the link is removed.
  fs::create_directory_symlink(dir_ / "elsewhere", storage_.cache_folder / "link");
  clear_stale_web_caches(home_.c_str(), storage_);
  // The whole cache folder goes, yet the target of the link inside it is intact.
  EXPECT_FALSE(fs::exists(storage_.cache_folder));
  EXPECT_EQ(testing::read_file(dir_ / "elsewhere" / "keep"), "mine");
}

TEST_F(WebStorageTest, TheFoldersAreCreatedPrivateAndExistingOnesKeepTheirMode) {
  const auto mode_of = [](const fs::path& path) { return fs::status(path).permissions(); };
  fs::remove_all(dir_ / "data");
  fs::create_directories(dir_ / "data");
  fs::permissions(dir_ / "data", fs::perms(0755));
  fs::permissions(storage_.cache_fence, fs::perms(0755));
  // With umask 022, plain creation would give 0755. The 0700 results below come from the explicit
  // mode.
  const mode_t saved = umask(022);
  clear_stale_web_caches(home_.c_str(), storage_);
  create_web_storage_folders(storage_);
  umask(saved);
  EXPECT_EQ(mode_of(storage_.data_folder), fs::perms(0700));
  // The missing parent between the data home and the data folder is created private too.
  EXPECT_EQ(mode_of(storage_.data_folder.parent_path()), fs::perms(0700));
  EXPECT_EQ(mode_of(storage_.cache_folder), fs::perms(0700));
  EXPECT_EQ(mode_of(dir_ / "data"), fs::perms(0755));
  // Existing fences keep the mode they had.
  EXPECT_EQ(mode_of(storage_.cache_fence), fs::perms(0755));

  fs::permissions(storage_.cache_folder, fs::perms(0750));
  create_web_storage_folders(storage_);
  // A folder that already exists is left at its mode.
  EXPECT_EQ(mode_of(storage_.cache_folder), fs::perms(0750));
}

TEST(WebStoragePaths, FollowTheDataFolderAndTheCacheHome) {
  ::setenv("XDG_CACHE_HOME", "/tmp/zd-cache-home", 1);
  const WebStorage storage = web_storage("/home/ann/.local/share/com.quorvane.file");
  EXPECT_EQ(storage.data_folder, "/home/ann/.local/share/com.quorvane.file/webkit");
  EXPECT_EQ(storage.marker(), "/home/ann/.local/share/com.quorvane.file/webkit/.zizarodudava-ui-version");
  EXPECT_EQ(storage.data_fence, "/home/ann/.local/share");
  EXPECT_EQ(storage.cache_folder, "/tmp/zd-cache-home/com.quorvane.file");
  EXPECT_EQ(storage.cache_fence, "/tmp/zd-cache-home");
  const auto caches = storage.caches();
  EXPECT_EQ(caches[1].path, "/tmp/zd-cache-home/com.quorvane.file/CacheStorage");
  EXPECT_EQ(caches[2].path, "/tmp/zd-cache-home/com.quorvane.file/WebKitCache");

  ::setenv("XDG_CACHE_HOME", "relative", 1);
  ::setenv("HOME", "/home/ann", 1);
  // A relative XDG_CACHE_HOME is ignored in favour of HOME/.cache.
  EXPECT_EQ(web_storage("/x/com.quorvane.file").cache_fence, "/home/ann/.cache");
  ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace zd
