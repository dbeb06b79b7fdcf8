#include "commands/media_commands.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>

#include "access/granted_paths_for_tests.h"
#include "access/read_allow_list.h"
#include "base/testing/temp_dir.h"
#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "keys/scripted_key_store.h"
#include "phone_import/transfer_state.h"
#include "platform/event_sink.h"
#include "platform/scripted_dialogs.h"

namespace zd {
namespace {

using zd::testing::TempDir;
using zd::testing::write_file;

class NoEvents : public EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

// One command through the dispatcher and the program's table, its dialog answered from a script.
struct MediaCommandRun {
  explicit MediaCommandRun(ScriptedAnswer answer) : dialogs({std::move(answer)}) {}

  Result<std::string> call(std::string name) {
    std::promise<Result<std::string>> answer;
    auto future = answer.get_future();
    CommandRequest request{std::move(name), nlohmann::json::object(),
                           [&answer](Result<std::string> result) { answer.set_value(std::move(result)); }};
    EXPECT_TRUE(dispatch_command(request, runtime));
    return future.get();
  }

  ReadAllowList allow_list;
  TransferState transfer_state;
  ScriptedDialogs dialogs;
  NoEvents events;
  zd::testing::ScriptedKeyStore key_store;
  App app{allow_list, transfer_state, dialogs, events, key_store};
  TaskPool workers{1};
  TaskPool blocking{1};
  CommandRuntime runtime{app, command_table(), workers, blocking};
};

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
      MediaCommandRun run(c.answer);
      EXPECT_EQ(run.call(command), c.expected) << command;
      const auto granted = zd::testing::granted(run.allow_list);
      EXPECT_EQ(granted, c.granted ? ReadAllowList::Paths{*c.granted} : ReadAllowList::Paths{}) << command;
      const auto requests = run.dialogs.requests();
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
// limit; [] when cancelled.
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
  };
  for (const auto& c : cases) {
    MediaCommandRun run(c.answer);
    EXPECT_EQ(run.call("select_media_many"), c.expected);
    EXPECT_EQ(zd::testing::granted(run.allow_list), c.granted);
    const auto requests = run.dialogs.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, "open_many");
    EXPECT_EQ(requests[0].title, "Choose files to seal");
    EXPECT_TRUE(requests[0].filters.empty());
  }
}

}  // namespace
}  // namespace zd
