/*
 * Tests OfficeProfile::take against temporary folders. A profile is made once with private modes
 * and the settings record, then reused as later runs left it; it is held by one take at a time
 * until its holder goes. With no chosen folder it goes in the work folder, it is never made over a
 * file, and convert_argv passes it to the suite as a file URL.
 */
#include "office/office_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "base/testing/temp_dir.h"

namespace zd {
namespace {

using namespace std::chrono_literals;
using testing::list_folder;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Permission bits only, with the file type masked off by 07777, so 0700 compares directly; a path
// that cannot be stat'ed gives 0, which no expected mode equals.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A deadline 200 ms ahead: ample for an uncontested take, and the wait a refused take must sit out
// before failing, as OneRunHoldsItAtATime measures.
auto soon() { return std::chrono::steady_clock::now() + 200ms; }

// Made once, private, with the settings that spare the suite its start-up self-test; then reused as the suite
// left it.
TEST(OfficeProfile, IsMadeOnceAndReused) {
  const TempDir dir;
  const auto folder = dir / "cache" / "app" / "office-profile";
  {
    // Scoped so the descriptor closes and the lock goes before the second take below, which would
    // otherwise wait out its deadline.
    const Result<OfficeProfile> profile = OfficeProfile::take(folder, dir / "work", soon());
    ASSERT_TRUE(profile) << profile.error();
  }
  EXPECT_EQ(mode_of(folder), 0700u);
  // The missing parents are made private too, not only the profile folder.
  EXPECT_EQ(mode_of(dir / "cache"), 0700u);
  // The dot-named staging folder was renamed into place, so nothing else is left beside the
  // profile.
  EXPECT_EQ(list_folder(folder.parent_path()), std::vector<std::string>{"office-profile"});
  const std::string settings = read_file(folder / "user" / "registrymodifications.xcu");
  EXPECT_NE(settings.find(R"(oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion")"),
            std::string::npos);

  // A second take finds a directory there and returns before writing settings, so this text must
  // survive it.
  write_file(folder / "user" / "registrymodifications.xcu", "as the suite left it");
  ASSERT_TRUE(OfficeProfile::take(folder, dir / "work", soon()));
  EXPECT_EQ(read_file(folder / "user" / "registrymodifications.xcu"), "as the suite left it");
}

TEST(OfficeProfile, OneRunHoldsItAtATime) {
  const TempDir dir;
  // Held in an optional so that reset() can drop the first holder, closing its descriptor and
  // releasing the lock, while the test goes on.
  std::optional<Result<OfficeProfile>> first(OfficeProfile::take(dir / "profile", dir / "work", soon()));
  ASSERT_TRUE(*first);
  const auto started = std::chrono::steady_clock::now();
  // flock locks belong to each open file description, so this same-process take opens the folder
  // anew and is refused like another run's.
  EXPECT_FALSE(OfficeProfile::take(dir / "profile", dir / "work", soon()));
  // The refusal comes only once the deadline passes, after polling, not at the first busy answer.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
  first.reset();
  EXPECT_TRUE(OfficeProfile::take(dir / "profile", dir / "work", soon()));
}

TEST(OfficeProfile, WithoutAFolderOfItsOwnTakesANewOneInTheWorkFolder) {
  const TempDir dir;
  std::filesystem::create_directory(dir / "work");
  ASSERT_TRUE(OfficeProfile::take("", dir / "work", soon()));
  EXPECT_EQ(list_folder(dir / "work"), std::vector<std::string>{"office-profile"});
  EXPECT_TRUE(std::filesystem::exists(dir / "work" / "office-profile" / "user" / "registrymodifications.xcu"));
}

TEST(OfficeProfile, IsNeverMadeInPlaceOfAFile) {
  const TempDir dir;
  write_file(dir / "profile", "a file");
  // The staging folder cannot be renamed onto a regular file and no directory stands there after,
  // so take fails; the staging folder is removed and the file kept.
  EXPECT_FALSE(OfficeProfile::take(dir / "profile", dir / "work", soon()));
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"profile"});
}

TEST(OfficeProfile, ConvertsWithItsOwnSettingsFolder) {
  const TempDir dir;
  const Result<OfficeProfile> profile = OfficeProfile::take(dir / "my profile", dir / "work", soon());
  ASSERT_TRUE(profile);
  // The space in the folder name is percent-encoded in the URL, and the dash-led document path
  // goes through as given.
  EXPECT_EQ(profile->convert_argv("/usr/bin/soffice", "pdf", "/work/out", "/media/-note.rtf"),
            (std::vector<std::string>{"/usr/bin/soffice",
                                      "-env:UserInstallation=file://" + (dir / "my%20profile").string(), "--headless",
                                      "--norestore", "--nolockcheck", "--convert-to", "pdf", "--outdir", "/work/out",
                                      "/media/-note.rtf"}));
}

}  // namespace
}  // namespace zd
