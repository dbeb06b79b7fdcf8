/*
 * Tests the path helpers against the real file system: volume names and mount folders read from a
 * path for a given user, path comparison and canonical paths, folder sizes, the app data folder
 * chosen from XDG_DATA_HOME or HOME, file extensions, and the system and private temporary
 * folders. Since setenv and umask act on the whole process, the tests that change them put them
 * back, through the AppDataDir fixture or by hand.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "base/testing/temp_dir.h"
#include "util/app_data_dir.h"
#include "util/canonical_path.h"
#include "util/dir_size.h"
#include "util/file_extension.h"
#include "util/temp_folder.h"
#include "util/volume_name.h"

namespace zd {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(VolumeName, ReadsTheMountPrefixes) {
  // Names under /Volumes, /media/<user>, /run/media/<user> and /mnt are taken. A name under /media
  // that is not the user's is itself the volume. Spaces around a name are trimmed, and an
  // all-space name gives none. The prefix is case-sensitive and must start at the root. An invalid
  // byte comes back as the replacement character's UTF-8 bytes.
  const struct {
    const char* path;
    std::optional<std::string> name;
  } cases[] = {
      {"/Volumes/Photo Drive/Archive", "Photo Drive"},
      {"/Volumes/ Photo /x", "Photo"},
      {"/Volumes/", std::nullopt},
      {"/Volumes/  /x", std::nullopt},
      {"/volumes/Photo/x", std::nullopt},
      {"/Users/me/x", std::nullopt},
      {"/Volumes/Photo", "Photo"},
      {"/media/me/Photo Drive/Archive", "Photo Drive"},
      {"/media/me", std::nullopt},
      {"/media/USB/x", "USB"},
      {"/run/media/me/Card/DCIM", "Card"},
      {"/run/media/me", std::nullopt},
      {"/mnt/backup/x", "backup"},
      {"/home/me/media/x", std::nullopt},
      {"/Volumes/Ph\xFFto/x", "Ph\xEF\xBF\xBDto"},
  };
  for (const auto& c : cases) EXPECT_EQ(volume_name_for_user(c.path, "me"), c.name) << c.path;
}

TEST(VolumeName, GivesTheFolderTheVolumeIsMountedOn) {
  // Unlike the name, the folder keeps its spaces as written, being a real path; a path that ends
  // at the user's folder, with no volume below it, gives none.
  const struct {
    const char* path;
    std::optional<std::filesystem::path> folder;
  } cases[] = {
      {"/Volumes/ Photo /x", "/Volumes/ Photo "},
      {"/media/me/Photo Drive/Archive/a", "/media/me/Photo Drive"},
      {"/media/USB", "/media/USB"},
      {"/run/media/me/Card/DCIM", "/run/media/me/Card"},
      {"/mnt/backup/x/y", "/mnt/backup"},
      {"/media/me", std::nullopt},
      {"/Volumes/  /x", std::nullopt},
      {"/home/me/x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(volume_folder_for_user(c.path, "me"), c.folder) << c.path;
}

// One folder however it is reached; paths that cannot be resolved are never the same folder.
TEST(SamePath, ComparesAsWrittenThenResolved) {
  TempDir dir;
  std::filesystem::create_directories(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  // A trailing slash still names the same folder.
  EXPECT_TRUE(same_path(dir / "real", dir.path() / "real/"));
  EXPECT_TRUE(same_path(dir / "link", dir / "real"));
  // Equal text is enough before anything is resolved, so a missing path equals itself but never an
  // existing folder.
  EXPECT_TRUE(same_path(dir / "gone", dir / "gone"));
  EXPECT_FALSE(same_path(dir / "gone", dir / "real"));
  // A folder and its parent differ.
  EXPECT_FALSE(same_path(dir / "real", dir.path()));
}

TEST(DirSize, CountsRegularFilesAndNotLinks) {
  TempDir dir;
  write_file(dir / "tree" / "a", "12345");
  write_file(dir / "tree" / "sub" / "b", "123");
  write_file(dir / "big", std::string(10000, 'x'));
  std::filesystem::create_symlink(dir / "big", dir / "tree" / "link");
  std::filesystem::create_directory_symlink(dir.path(), dir / "tree" / "loop");
  // Only a (5 bytes) and sub/b (3 bytes) count, giving 8. The link to the 10000-byte file is not
  // followed, and the link back to the temporary folder does not make the walk recurse.
  EXPECT_EQ(dir_size(dir / "tree"), 8u);
  // A missing folder sizes 0 rather than failing.
  EXPECT_EQ(dir_size(dir / "missing"), 0u);
}

TEST(CanonicalPath, ResolvesLinksAndComparesWholeComponents) {
  TempDir dir;
  write_file(dir / "root" / "f", "x");
  write_file(dir / "rootx" / "g", "x");
  std::filesystem::create_symlink(dir / "root" / "f", dir / "link");
  const auto root = canonical_path(dir / "root");
  ASSERT_TRUE(root);
  EXPECT_EQ(*canonical_path(dir / "link"), *root / "f");
  // Climbing out of rootx with ".." lands in root, so the canonical path is root/f.
  EXPECT_EQ(*canonical_path(dir / "rootx" / ".." / "root" / "f"), *root / "f");
  EXPECT_TRUE(path_is_within(*root / "f", *root));
  EXPECT_TRUE(path_is_within(*root, *root));
  // rootx begins with root's text yet is not within it: components compare whole.
  EXPECT_FALSE(path_is_within(*canonical_path(dir / "rootx" / "g"), *root));
  // The error is the system's description followed by its number.
  EXPECT_EQ(canonical_path(dir / "missing").error(), "No such file or directory (os error 2)");

  // path_is_inside makes both paths canonical itself, and knows nothing of a folder or file that is not there.
  EXPECT_TRUE(path_is_inside(dir / "rootx" / ".." / "root", dir / "link"));
  // The first argument is the folder: the link resolves to root/f, which is inside root, while
  // rootx/g is not.
  EXPECT_FALSE(path_is_inside(dir / "root", dir / "rootx" / "g"));
  // An absent folder contains nothing.
  EXPECT_FALSE(path_is_inside(std::nullopt, dir / "root" / "f"));
  EXPECT_FALSE(path_is_inside(dir / "missing", dir / "missing" / "f"));
  // A path below an existing folder that is itself missing cannot be made canonical, so it is not
  // inside.
  EXPECT_FALSE(path_is_inside(dir / "root", dir / "root" / "missing"));
}

// Saves HOME and XDG_DATA_HOME before each test and restores them after, so one test's setenv does
// not reach the next.
class AppDataDir : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    // A variable that was unset is unset again, not set to an empty value.
    for (const auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  // Each variable's name with its value, or nullopt when it was unset.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(AppDataDir, FollowsXdgDataHomeAndFallsBackToHome) {
  TempDir dir;
  setenv("HOME", dir.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  // An absolute XDG_DATA_HOME is used, and the app's folder is created under it.
  EXPECT_EQ(*app_data_dir(), dir / "xdg" / "com.quorvane.file");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "xdg" / "com.quorvane.file"));

  setenv("XDG_DATA_HOME", "relative/data", 1);  // ignored
  // The folder then comes from HOME, under .local/share.
  EXPECT_EQ(*app_data_dir(), dir / ".local" / "share" / "com.quorvane.file");

  unsetenv("XDG_DATA_HOME");
  // A regular file named .local stands where a folder is needed, so the folder cannot be created
  // beneath it.
  write_file(dir / "blocked" / ".local", "a file where a folder should be");
  setenv("HOME", (dir / "blocked").c_str(), 1);
  EXPECT_EQ(app_data_dir().error(), "Not a directory (os error 20)");
}

// The permission bits of `path`, with setuid, setgid and sticky kept and the file-type bits
// dropped; the test fails when stat does.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// What the app creates is private even under a lenient umask; what was there keeps its mode.
TEST_F(AppDataDir, CreatesItsFoldersPrivateAndLeavesExistingOnesAlone) {
  TempDir dir;
  std::filesystem::create_directory(dir / ".local");
  std::filesystem::permissions(dir / ".local", std::filesystem::perms(0755));
  setenv("HOME", dir.path().c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  // Under umask 022 a plain mkdir would give 0755, so a 0700 result shows the mode was asked for
  // at creation.
  const mode_t saved = umask(022);
  const auto created = app_data_dir();
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(mode_of(dir / ".local" / "share" / "com.quorvane.file"), 0700u);
  EXPECT_EQ(mode_of(dir / ".local" / "share"), 0700u);
  // .local already existed at 0755 and keeps that mode.
  EXPECT_EQ(mode_of(dir / ".local"), 0755u);

  // A folder the user made, and a file where the folder should be.
  std::filesystem::create_directories(dir / "mine" / "com.quorvane.file");
  std::filesystem::permissions(dir / "mine" / "com.quorvane.file", std::filesystem::perms(0750));
  setenv("XDG_DATA_HOME", (dir / "mine").c_str(), 1);
  EXPECT_TRUE(app_data_dir());
  // The user's own folder keeps its 0750.
  EXPECT_EQ(mode_of(dir / "mine" / "com.quorvane.file"), 0750u);
  write_file(dir / "file" / "com.quorvane.file", "not a folder");
  setenv("XDG_DATA_HOME", (dir / "file").c_str(), 1);
  EXPECT_EQ(app_data_dir().error(), "Not a directory (os error 20)");
  // The umask applies to the whole process, so it is put back.
  umask(saved);
}

TEST(LowercaseExtension, TakesTheLastDotOfTheName) {
  EXPECT_EQ(lowercase_extension("/a/photo.JPG"), "jpg");
  EXPECT_EQ(lowercase_extension("archive.tar.GZ"), "gz");
  EXPECT_EQ(lowercase_extension("/a.b/notes"), "");
  // A trailing dot, a leading dot (a hidden name), a name ending in a slash and ".." all give an
  // empty extension.
  EXPECT_EQ(lowercase_extension("notes."), "");
  EXPECT_EQ(lowercase_extension(".jpg"), "");
  EXPECT_EQ(lowercase_extension("/dir/"), "");
  EXPECT_EQ(lowercase_extension("/a/.."), "");
}

TEST(LastExtensionReplaced, KeepsEverythingBeforeTheLastDot) {
  // Only what follows the last dot is replaced, and a name with no dot gains one. Here ".profile"
  // counts its leading dot as the extension's, which differs from lowercase_extension giving ""
  // for ".jpg".
  const std::pair<std::string_view, std::string_view> names[] = {{"photo.jpg", "photo.qvn"},
                                                                  {"clip.final.mov", "clip.final.qvn"},
                                                                  {"notes", "notes.qvn"},
                                                                  {".profile", ".qvn"},
                                                                  {"trailing.", "trailing.qvn"}};
  for (const auto& [name, offered] : names) EXPECT_EQ(with_last_extension_replaced(name, "qvn"), offered) << name;
}

TEST(SystemTempFolder, TakesAnAbsoluteTmpdirOnly) {
  // Saved by hand, as this test has no fixture.
  const char* saved = std::getenv("TMPDIR");
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("TMPDIR", "/var/tmp/zd", 1);
  EXPECT_EQ(system_temp_folder(), "/var/tmp/zd");
  setenv("TMPDIR", "relative/tmp", 1);
  // Only an absolute TMPDIR counts; a relative, empty or unset one gives /tmp.
  EXPECT_EQ(system_temp_folder(), "/tmp");
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(system_temp_folder(), "/tmp");
  unsetenv("TMPDIR");
  EXPECT_EQ(system_temp_folder(), "/tmp");
  restore ? setenv("TMPDIR", restore->c_str(), 1) : unsetenv("TMPDIR");
}

TEST(PrivateTempFolder, IsPrivateNewAndGoneWithItsContent) {
  testing::TempDir tmp;
  const char* saved = std::getenv("TMPDIR");
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  // A fresh TMPDIR shows exactly where the folders are made.
  setenv("TMPDIR", tmp.path().c_str(), 1);
  std::filesystem::path made;
  {
    // Two folders made with the same prefix still get distinct names.
    auto first = PrivateTempFolder::create("qvn-asset-");
    auto second = PrivateTempFolder::create("qvn-asset-");
    ASSERT_TRUE(first && second);
    made = first->path();
    EXPECT_NE(made, second->path());
    EXPECT_EQ(made.parent_path(), tmp.path());
    EXPECT_TRUE(made.filename().string().starts_with("qvn-asset-"));
    struct stat status {};
    ASSERT_EQ(::stat(made.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // A file inside checks that removal takes the folder's content with it.
    testing::write_file(made / "send.bin", "decrypted");
  }
  // Both objects went out of scope, and the folder went with its file.
  EXPECT_FALSE(std::filesystem::exists(made));
  // A missing temporary folder is made private for either kind of name; a file in its place is an error.
  struct stat status {};
  for (const bool named : {false, true}) {
    // Each kind gets its own TMPDIR, missing two levels deep, so the whole parent chain has to be
    // created.
    const std::filesystem::path missing = tmp / (named ? "named" : "prefixed") / "tmp";
    setenv("TMPDIR", missing.c_str(), 1);
    const auto folder = named ? PrivateTempFolder::create_named("x") : PrivateTempFolder::create("x-");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(folder->path().parent_path(), missing);
    ASSERT_EQ(::stat(missing.c_str(), &status), 0);
    // The TMPDIR that was made is 0700 for both kinds of name.
    EXPECT_EQ(status.st_mode & 0777, 0700u) << named;
  }
  testing::write_file(tmp / "a file", "x");
  setenv("TMPDIR", (tmp / "a file").c_str(), 1);
  // A regular file as TMPDIR gives ENOTDIR's text.
  EXPECT_EQ(PrivateTempFolder::create("x-").error(), "Not a directory (os error 20)");
  if (restore) setenv("TMPDIR", restore->c_str(), 1); else unsetenv("TMPDIR");
}

}  // namespace
}  // namespace zd
