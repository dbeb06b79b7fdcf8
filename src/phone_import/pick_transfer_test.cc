/*
 * Drives pick_phone_transfer through a command fixture whose dialog plays scripted answers in
 * order. It checks the dialog request, the pending transfer, and that cancels and refusals leave
 * an earlier pick in place. The command answers text: the file count, such as "2", or "null" for a
 * cancel.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "access/granted_paths_for_tests.h"
#include "commands/testing/command_fixture.h"
#include "phone_import/testing/transfer_files.h"
#include "phone_import/transfer_state.h"

namespace zd {
namespace {

using nlohmann::json;
using testing::CommandFixture;

json listing(std::size_t count) {
  json files = json::array();
  for (std::size_t i = 0; i < count; ++i) {
    // Distinct names with the proof extension and a 64-digit fingerprint, so only the count
    // varies.
    files.push_back({{"name", "p" + std::to_string(i) + ".qvrproof"}, {"fingerprint", std::string(64, 'a')}});
  }
  return files;
}

// Writes the transfer file and picks it; answers the command's answer.
Result<std::string> pick(CommandFixture& fixture, const std::filesystem::path& file, std::string_view text) {
  testing::write_file(file, text);
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({file})});
  return fixture.call("pick_phone_transfer");
}

TEST(PickPhoneTransfer, KeepsThePickedTransferAsPending) {
  CommandFixture fixture;
  const auto folder = fixture.make_folder("phone");
  // Exactly 1000 files, the most accepted; the key keeps its spaces.
  const json transfer = {{"version", 1}, {"key", "  key with spaces "}, {"files", listing(1000)}};
  EXPECT_EQ(pick(fixture, folder / "transfer.json", transfer.dump()), "1000");

  const auto request = fixture.dialogs().requests().back();
  EXPECT_EQ(request.kind, "open_one");
  EXPECT_EQ(request.title, "Import from phone");
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].name, "Phone transfer");
  EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"json"});

  auto pending = take_pending_transfer(fixture.app().transfer_state);
  ASSERT_TRUE(pending);
  // The kept file and folder are in canonical form.
  EXPECT_EQ(pending->transfer_file, std::filesystem::canonical(folder / "transfer.json"));
  EXPECT_EQ(pending->transfer_folder, std::filesystem::canonical(folder));
  EXPECT_EQ(pending->unlock_key, "  key with spaces ");
  ASSERT_EQ(pending->files.size(), 1000u);
  EXPECT_EQ(pending->files[999].name, "p999.qvrproof");
}

TEST(PickPhoneTransfer, CancellingOrRefusingKeepsTheEarlierPick) {
  CommandFixture fixture;
  const auto folder = fixture.make_folder("phone");
  const json first = {{"version", 1}, {"key", "k"}, {"files", listing(2)}};
  ASSERT_EQ(pick(fixture, folder / "first.json", first.dump()), "2");

  fixture.dialogs().add_answers({ScriptedAnswer::cancelled()});
  EXPECT_EQ(fixture.call("pick_phone_transfer"), "null");

  std::filesystem::create_directory(folder / "fifo-folder");
  // A FIFO, refused with the system's Invalid argument text rather than stalling the pick.
  ASSERT_EQ(::mkfifo((folder / "fifo.json").c_str(), 0600), 0);
  // Versions 0 and 2 get the same text. The other cases are a key of only white space, an empty
  // list, a list one past the limit, and text after the object.
  const std::pair<std::string, std::string> refusals[] = {
      {json{{"version", 0}, {"key", "k"}, {"files", listing(1)}}.dump(),
       "This transfer was made by a newer DizudaviZez."},
      {json{{"version", 2}, {"key", "k"}, {"files", listing(1)}}.dump(),
       "This transfer was made by a newer DizudaviZez."},
      {json{{"version", 1}, {"key", " \t\n "}, {"files", listing(1)}}.dump(), "This transfer has no unlock key."},
      {json{{"version", 1}, {"key", "k"}, {"files", json::array()}}.dump(), "This transfer has no files."},
      {json{{"version", 1}, {"key", "k"}, {"files", listing(1001)}}.dump(),
       "This transfer lists 1001 files. Import at most 1000 files at a time; split the transfer on the phone and "
       "try again."},
      {"{\"version\":1} trailing", "This is not a DizudaviZez phone transfer."},
  };
  // Every refusal reuses refused.json, so only its content changes between calls.
  for (const auto& [text, refusal] : refusals) {
    EXPECT_EQ(pick(fixture, folder / "refused.json", text).error(), refusal) << text;
  }

  // Past the bound the file is no transfer, and it is not read.
  testing::write_file(folder / "large.json", "");
  // One byte past the bound: the size check refuses it before any read.
  std::filesystem::resize_file(folder / "large.json", 16 * 1024 * 1024 + 1);
  // Six answers for the six calls below, taken in order: too large, a FIFO, a folder, a missing
  // file, a closed channel and a chooser failure.
  fixture.dialogs().add_answers(
      {ScriptedAnswer::chosen({folder / "large.json"}), ScriptedAnswer::chosen({folder / "fifo.json"}),
       ScriptedAnswer::chosen({folder / "fifo-folder"}), ScriptedAnswer::chosen({folder / "gone.json"}),
       ScriptedAnswer::closed(), ScriptedAnswer::failure("The chosen item is not a local file.")});
  EXPECT_EQ(fixture.call("pick_phone_transfer").error(), "This is not a DizudaviZez phone transfer.");
  EXPECT_EQ(fixture.call("pick_phone_transfer").error(),
            "The transfer file could not be read: Invalid argument (os error 22)");
  EXPECT_EQ(fixture.call("pick_phone_transfer").error(),
            "The transfer file could not be read: Is a directory (os error 21)");
  // A missing file is stopped by the access check, before any read.
  EXPECT_EQ(fixture.call("pick_phone_transfer").error(),
            "Choose this file again with Open or drag it onto the window.");
  EXPECT_EQ(fixture.call("pick_phone_transfer").error(), "receiving on a closed channel");
  // The chooser's own failure text is replaced by the not-a-path text.
  EXPECT_EQ(fixture.call("pick_phone_transfer").error(), "URL is not a valid path");

  auto pending = take_pending_transfer(fixture.app().transfer_state);
  ASSERT_TRUE(pending);
  // After all those calls the first pick is still the pending one.
  EXPECT_EQ(pending->transfer_file.filename(), "first.json");

  // A refused file stays granted; a later pick replaces an earlier one that was never imported.
  EXPECT_TRUE(testing::granted(fixture.allow_list()).contains(std::filesystem::canonical(folder / "refused.json")));
  // first.json is picked again after the take above emptied the pending state, then second.json
  // replaces it, as the three files taken show.
  ASSERT_EQ(pick(fixture, folder / "first.json", first.dump()), "2");
  ASSERT_EQ(pick(fixture, folder / "second.json", json{{"version", 1}, {"key", "k"}, {"files", listing(3)}}.dump()),
            "3");
  EXPECT_EQ(take_pending_transfer(fixture.app().transfer_state)->files.size(), 3u);
}

}  // namespace
}  // namespace zd
