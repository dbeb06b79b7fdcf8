#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"
#include "original/originals.h"
#include "package/package_envelope.h"
#include "seal/seal_file.h"

extern char** environ;

namespace zd::seal {
namespace {

namespace fs = std::filesystem;

// Runs the helper that seals `file` into `root` and dies at `step`; answers its wait status.
int seal_until(const fs::path& root, const fs::path& file, SealStep step) {
  const std::string step_text = std::to_string(static_cast<int>(step));
  std::vector<std::string> words{SEAL_CRASH_HELPER, root.string(), file.string(), "col-crash", step_text};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return status;
}

TEST(SealKillTest, ASealKilledAnywhereLeavesALoadableCatalogueWhoseEveryPackageOpens) {
  zd::testing::CommandFixture program{{}, zd::testing::KeyStoreKind::kKeyring};
  const fs::path root = program.default_archive_root();
  const fs::path file = program.make_folder("files") / "clip.mov";
  zd::testing::write_file(file, std::string(3 << 20, 'v'));

  const SealStep steps[] = {SealStep::kInspected,       SealStep::kHashed,           SealStep::kFolderMade,
                            SealStep::kOriginalSealed,  SealStep::kThumbnailWritten, SealStep::kPackageKeyWritten,
                            SealStep::kEnvelopeWritten, SealStep::kIndexLoaded,      SealStep::kFiled};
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

}  // namespace
}  // namespace zd::seal
