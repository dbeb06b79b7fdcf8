#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/index_file.h"
#include "archive/drives.h"
#include "archive/package_dirs.h"
#include "archive/storage_identity.h"
#include "base/testing/folder_changes.h"
#include "base/testing/loop_drive.h"
#include "base/testing/private_mounts.h"
#include "base/testing/second_user.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"
#include "original/originals.h"
#include "package/package_envelope.h"
#include "seal/building_package.h"
#include "seal/seal_file.h"
#include "seal/seal_format.h"
#include "util/app_identity.h"

extern char** environ;

namespace zd::seal {
namespace {

namespace fs = std::filesystem;

// Runs the helper that seals `file` into the collection of `root` and dies at `step`, with the environment given
// (NAME=value, in place of the process's own); answers its wait status.
int seal_until(const fs::path& root, const fs::path& file, SealStep step, std::string collection = "col-crash",
               const std::vector<std::string>& environment = {}) {
  const std::string step_text = std::to_string(static_cast<int>(step));
  std::vector<std::string> words{SEAL_CRASH_HELPER, root.string(), file.string(), std::move(collection), step_text};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables(environment);
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    const auto given = [&](const std::string& other) { return other.substr(0, other.find('=')) == entry.substr(0, entry.find('=')); };
    if (std::ranges::none_of(environment, given)) variables.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return status;
}

TEST(SealKillTest, ASealKilledAnywhereLeavesALoadableCatalogueWhoseEveryPackageOpens) {
  zd::testing::CommandFixture program{{}, zd::testing::KeyStoreKind::kKeyring};
  const fs::path root = program.default_archive_root();
  const fs::path file = program.make_folder("files") / "clip.mov";
  zd::testing::write_file(file, std::string(3 << 20, 'v'));

  const SealStep steps[] = {SealStep::kInspected,        SealStep::kHashed,          SealStep::kFolderMade,
                            SealStep::kPackageKeyWritten, SealStep::kOriginalSealed,  SealStep::kThumbnailWritten,
                            SealStep::kEnvelopeWritten,  SealStep::kIndexLoaded,     SealStep::kFiled};
  for (const SealStep step : steps) {
    const int status = seal_until(root, file, step);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << static_cast<int>(step) << " " << status;

    const auto index = archive::snapshot_index(root);
    ASSERT_TRUE(index) << index.error();
    for (const archive::Asset& asset : index->assets) {
      const fs::path package = archive::package_dir(root, asset.id).value();
      EXPECT_TRUE(open_package(package)) << asset.id;
      const fs::path out = program.make_folder("out") / asset.id;
      EXPECT_TRUE(original::extract_original(program.app().key_store, root, asset.id, out)) << asset.id;
    }
  }
  // Only the seal killed after filing left an asset behind, and the start clears what the others left.
  const auto index = archive::snapshot_index(root).value();
  ASSERT_EQ(index.assets.size(), 1u);
  EXPECT_GT(zd::testing::list_folder(root / "assets").size(), 1u);
  remove_interrupted_seals(root);
  EXPECT_EQ(zd::testing::list_folder(root / "assets"), std::vector<std::string>{index.assets[0].id});
}

// The hidden folders of packages being built in a storage folder.
std::vector<std::string> building_packages(const fs::path& assets) {
  std::vector<std::string> building;
  for (const std::string& name : zd::testing::list_folder(assets)) {
    if (name.ends_with(kBuildingSuffix)) building.push_back(name);
  }
  return building;
}

// Two people's data folders keep an Archive each in one storage folder. A program's start removes only the cut-off
// seals its own record names: not the other's cut-off seal, and not the other's seal under way, which ends filed.
TEST(SealKillTest, AStartRemovesOnlyTheCutOffSealsItsOwnRecordNames) {
  zd::testing::CommandFixture program{{}, zd::testing::KeyStoreKind::kKeyring};
  const fs::path shared = program.make_folder("shared");
  const fs::path assets = shared / archive::kStorageFolderName / archive::kAssetsFolderName;
  const fs::path second = program.make_folder("second");
  const fs::path second_root = second / "archive";
  const fs::path second_data = second / "share" / kBundleId;
  archive::ArchiveIndex first_catalogue = zd::testing::sample_catalogue();
  archive::ArchiveIndex second_catalogue = first_catalogue;
  first_catalogue.assets.clear();
  second_catalogue.assets.clear();
  for (archive::Archive& archive : second_catalogue.archives) archive.id += "-second";
  first_catalogue.archives[1].storage_path = shared.string();
  second_catalogue.archives[1].storage_path = shared.string();
  ASSERT_TRUE(archive::name_in_storage_root(
      shared / archive::kStorageFolderName,
      {.archives = {first_catalogue.archives[1].id, second_catalogue.archives[1].id}, .locations = {}}));
  zd::testing::write_catalogue(program.default_archive_root(), first_catalogue);
  zd::testing::write_catalogue(second_root, second_catalogue);
  const fs::path file = program.make_folder("files") / "clip.mov";
  zd::testing::write_file(file, std::string(1 << 20, 'v'));

  const int status = seal_until(second_root, file, SealStep::kOriginalSealed, "col-travel",
                                {"XDG_DATA_HOME=" + (second / "share").string()});
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const auto cut_off = building_packages(assets);
  ASSERT_EQ(cut_off.size(), 1u);
  remove_interrupted_seals(program.default_archive_root());
  EXPECT_EQ(building_packages(assets), cut_off) << "the first program's start";

  bool second_started = false;
  const SealContext context{.key_store = program.app().key_store, .after_step = [&](SealStep step) {
                              if (step != SealStep::kOriginalSealed) return;
                              const zd::testing::SecondUser them(second / "share");
                              remove_interrupted_seals(second_root);
                              second_started = true;
                            }};
  const auto sealed = seal_file(context, program.default_archive_root(), file, "col-travel", "Travel", nullptr, {},
                                std::nullopt);
  ASSERT_TRUE(sealed) << sealed.error();
  EXPECT_TRUE(second_started);
  EXPECT_EQ(zd::testing::list_folder(assets), std::vector<std::string>{sealed->id});
  EXPECT_TRUE(open_package(assets / sealed->id));
  const fs::path out = program.make_folder("out") / "clip.mov";
  EXPECT_TRUE(original::extract_original(program.app().key_store, program.default_archive_root(), sealed->id, out));
}

// A seal into an Archive kept on a drive, killed just before each change it makes to its folders (each folder made,
// rename and removal), then the drive unplugged and plugged back on another loop device, as after a crash: the start
// leaves on the drive only the packages the catalogue lists, each opening with its original, and no record. A kill
// between the package taking its name and the catalogue's save is among them: that package goes too.
TEST(SealKillTest, AKillAtAnyChangeLeavesOnlyCataloguedPackagesOnADriveBackAsAnotherDevice) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  zd::testing::CommandFixture program;  // the scripted key store: a killed seal works with a copy of it
  std::string refusal;
  auto drive = zd::testing::LoopDrive::make(program.make_folder("Images") / "drive.img", program.make_folder("Field"),
                                            zd::testing::LoopDrive::Format::kExt4, &refusal);
  if (!drive) GTEST_SKIP() << refusal;
  const fs::path root = program.default_archive_root();
  archive::ArchiveIndex catalogue = zd::testing::sample_catalogue();
  catalogue.assets.clear();
  zd::testing::keep_archive_on(catalogue.archives[1], drive->mount_point());
  zd::testing::write_catalogue(root, catalogue);
  const fs::path assets = drive->mount_point() / archive::kStorageFolderName / archive::kAssetsFolderName;
  const fs::path file = program.make_folder("files") / "clip.mov";
  zd::testing::write_file(file, std::string(1 << 20, 'v'));
  const SealContext context{.key_store = program.app().key_store};
  const auto seal = [&] { return seal_into_archive(context, root, file, catalogue.archives[1].id, {}, std::nullopt); };
  ASSERT_TRUE(seal());  // the original-wrap key made here, so that the killed seals' copies of the store share it

  int change = 1;
  for (bool killed = true; killed; ++change) {
    const std::string trial = "killed before change " + std::to_string(change);
    killed = zd::testing::run_killed_at_change([&] { (void)seal(); }, change);
    ASSERT_TRUE(drive->unplug() && drive->plug_back()) << trial;
    remove_interrupted_seals(root);
    const auto index = archive::snapshot_index(root);
    ASSERT_TRUE(index) << trial << ": " << index.error();
    std::vector<std::string> ids;
    for (const archive::Asset& asset : index->assets) {
      ids.push_back(asset.id);
      EXPECT_TRUE(open_package(assets / asset.id)) << trial;
      const fs::path out = program.make_folder("out") / asset.id;
      EXPECT_TRUE(original::extract_original(program.app().key_store, root, asset.id, out)) << trial;
    }
    std::ranges::sort(ids);
    EXPECT_EQ(zd::testing::list_folder(assets), ids) << trial;
    EXPECT_EQ(zd::testing::list_folder(program.data_dir() / "journals"), std::vector<std::string>{}) << trial;
  }
  EXPECT_GT(change, 6) << "a seal makes a few changes";
  std::printf("A seal killed before each of its %d changes, its drive back as another device: nothing left over\n",
              change - 2);
}

}  // namespace
}  // namespace zd::seal
