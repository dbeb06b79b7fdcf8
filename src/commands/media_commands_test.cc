#include "commands/media_commands.h"

#include <gtest/gtest.h>

#include <optional>

#include "access/granted_paths_for_tests.h"
#include "access/read_access.h"
#include "access/read_allow_list.h"
#include "base/testing/temp_dir.h"
#include "commands/testing/command_fixture.h"

namespace zd {
namespace {

using zd::testing::CommandFixture;
using zd::testing::TempDir;
using zd::testing::write_file;

// Each single-file pick: its dialog, its answer for a choice, a cancel, a closed or failed dialog, and a file
// over its limit, which is refused and yet stays granted.
TEST(MediaCommands, PickOneFileAndDescribeIt) {
  TempDir dir;
  write_file(dir / "photo.gif", std::string("GIF89a\x40\x01\xC8\x00", 10));
  std::filesystem::create_directory(dir / "sub");
  const auto chosen = dir / "sub" / ".." / "photo.gif";  // answered as the dialog gave it, granted canonical
  write_file(dir / "big.mp4", "");
  std::filesystem::resize_file(dir / "big.mp4", 2'147'483'649);

  const std::string described = R"({"filename":"photo.gif","byteSize":10,"mediaKind":"image",)"
                                R"("mimeType":"application/octet-stream","width":320,"height":200,"localPath":")" +
                                chosen.string() + R"("})";
  const struct {
    ScriptedAnswer answer;
    Result<std::string> expected;
    std::optional<std::filesystem::path> granted;
  } cases[] = {
      {ScriptedAnswer::chosen({chosen}), described, std::filesystem::canonical(dir / "photo.gif")},
      {ScriptedAnswer::cancelled(), "null", std::nullopt},
      {ScriptedAnswer::closed(), fail("receiving on a closed channel"), std::nullopt},
      {ScriptedAnswer::failure("The chosen item is not a local file."), fail("The chosen item is not a local file."),
       std::nullopt},
      {ScriptedAnswer::chosen({dir / "big.mp4"}), fail("This video is over 2 GB. The lab seals video up to 2 GB."),
       std::filesystem::canonical(dir / "big.mp4")},
  };
  for (const auto& [command, title] :
       {std::pair{"select_media", "Choose media"}, std::pair{"choose_suspect", "Choose a file to compare"}}) {
    for (const auto& c : cases) {
      CommandFixture run({c.answer});
      EXPECT_EQ(run.call(command), c.expected) << command;
      const auto granted = zd::testing::granted(run.allow_list());
      EXPECT_EQ(granted, c.granted ? ReadAllowList::Paths{*c.granted} : ReadAllowList::Paths{}) << command;
      const auto requests = run.dialogs().requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].kind, "open_one");
      EXPECT_EQ(requests[0].title, title);
      ASSERT_EQ(requests[0].filters.size(), 1u);
      EXPECT_EQ(requests[0].filters[0].name, "Media");
      EXPECT_EQ(requests[0].filters[0].extensions.size(), 21u);
    }
  }
}

// Many files: every one granted and answered by its path in the dialog's order, none opened or held to a
// limit; [] when cancelled; a choice that stops at an item that is no local file answers the error and keeps
// the files before it granted.
TEST(MediaCommands, PickManyFilesByPath) {
  TempDir dir;
  write_file(dir / "b.txt", "b");
  write_file(dir / "huge.bin", "");
  std::filesystem::resize_file(dir / "huge.bin", 5'000'000'000);
  const auto odd_name = dir / "caf\xE9.mov";
  write_file(odd_name, "");

  const std::string dir_text = dir.path().string();
  const struct {
    ScriptedAnswer answer;
    Result<std::string> expected;
    ReadAllowList::Paths granted;
  } cases[] = {
      {ScriptedAnswer::chosen({dir / "huge.bin", dir / "b.txt", odd_name}),
       R"([")" + dir_text + R"(/huge.bin",")" + dir_text + R"(/b.txt",")" + dir_text + "/caf\xEF\xBF\xBD.mov\"]",
       {std::filesystem::canonical(dir / "huge.bin"), std::filesystem::canonical(dir / "b.txt"),
        std::filesystem::canonical(odd_name)}},
      {ScriptedAnswer::cancelled(), "[]", {}},
      {ScriptedAnswer::closed(), fail("receiving on a closed channel"), {}},
      {ScriptedAnswer::failure("The chosen item is not a local file."),
       fail("The chosen item is not a local file."),
       {}},
      {ScriptedAnswer::failure("The chosen item is not a local file.", {dir / "b.txt", dir / "huge.bin"}),
       fail("The chosen item is not a local file."),
       {std::filesystem::canonical(dir / "b.txt"), std::filesystem::canonical(dir / "huge.bin")}},
  };
  for (const auto& c : cases) {
    CommandFixture run({c.answer});
    EXPECT_EQ(run.call("select_media_many"), c.expected);
    EXPECT_EQ(zd::testing::granted(run.allow_list()), c.granted);
    const auto requests = run.dialogs().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, "open_many");
    EXPECT_EQ(requests[0].title, "Choose files to seal");
    EXPECT_TRUE(requests[0].filters.empty());
  }
}

// A granted path or one under the Archive root is described by its canonical path; any other path is refused
// before the file is opened, and a granted link answers its target.
TEST(MediaCommands, InspectOnlyWhatTheUserMayRead) {
  CommandFixture fixture;
  const auto root = fixture.default_archive_root();
  std::filesystem::create_directories(root / "inbox");
  const std::string gif("GIF89a\x40\x01\xC8\x00", 10);
  write_file(root / "inbox" / "in root.gif", gif);
  const auto outside = fixture.make_folder("Outside");
  write_file(outside / "picked.gif", gif);
  write_file(outside / "other.gif", gif);
  std::filesystem::create_symlink(outside / "picked.gif", outside / "link.gif");
  allow_read(fixture.allow_list(), outside / "link.gif");

  const auto described = [](const std::filesystem::path& path) {
    return R"({"filename":")" + path.filename().string() +
           R"(","byteSize":10,"mediaKind":"image","mimeType":"application/octet-stream","width":320,"height":200,)"
           R"("localPath":")" +
           path.string() + R"("})";
  };
  const auto canonical_root = std::filesystem::canonical(root);
  const auto canonical_outside = std::filesystem::canonical(outside);
  const struct {
    std::filesystem::path path;
    Result<std::string> expected;
  } cases[] = {
      {root / "inbox" / ".." / "inbox" / "in root.gif", described(canonical_root / "inbox" / "in root.gif")},
      {outside / "link.gif", described(canonical_outside / "picked.gif")},
      {outside / "other.gif", fail(std::string(kChooseAgainText))},
      {outside / "missing.gif", fail(std::string(kChooseAgainText))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixture.call("inspect_media", {{"path", c.path.string()}}), c.expected) << c.path;
  }
}

}  // namespace
}  // namespace zd
