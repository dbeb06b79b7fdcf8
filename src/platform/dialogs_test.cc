/*
 * Tests the blocking dialog helpers against two fakes. ScriptedDialogs answers from a script in
 * order and records each request. UnshownDialogs drops every completion unanswered. The tests
 * check the requests' mode, title and filters. They check what the allow list is granted. They
 * also check how a cancel, a closed channel and a chooser failure reach the caller.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include "access/granted_paths_for_tests.h"
#include "access/read_allow_list.h"
#include "base/testing/temp_dir.h"
#include "platform/scripted_dialogs.h"

namespace zd {
namespace {

using testing::granted;

// Dialogs that can never be shown: every completion is dropped unanswered.
class UnshownDialogs : public Dialogs {
 public:
  // Each completion is destroyed on return without a call, breaking the waiting promise.
  void choose(ChooserRequest, std::function<void(ChooserAnswer)>) override {}
  void message(MessageRequest, std::function<void()>) override {}
  void confirm(ConfirmRequest, std::function<void(bool)>) override {}
};

TEST(PickPath, FileModeShowsTheMediaFilterAndGrantsTheChoiceAsGiven) {
  testing::TempDir dir;
  testing::write_file(dir / "clip.mp4", "x");
  // A directory link, so the chosen path differs from its resolved form.
  std::filesystem::create_directory_symlink(dir.path(), dir / "via");
  ScriptedDialogs dialogs({ScriptedAnswer::chosen({dir / "via" / "clip.mp4"})});
  ReadAllowList list;

  auto picked = pick_path(dialogs, list, PickTarget::kMediaFile, "Choose media");
  ASSERT_TRUE(picked && *picked);
  // The answer keeps the "via" link as the dialog gave it.
  EXPECT_EQ(**picked, dir / "via" / "clip.mp4");
  // The grant holds the resolved path, not the path through the link.
  EXPECT_EQ(granted(list), ReadAllowList::Paths{std::filesystem::canonical(dir / "clip.mp4")});

  const auto requests = dialogs.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The recorder names the mode; kOpenOne shows as "open_one".
  EXPECT_EQ(requests[0].kind, "open_one");
  EXPECT_EQ(requests[0].title, "Choose media");
  ASSERT_EQ(requests[0].filters.size(), 1u);
  EXPECT_EQ(requests[0].filters[0].name, "Media");
  EXPECT_EQ(requests[0].filters[0].extensions,
            (std::vector<std::string>{"mp4", "mov", "m4v", "webm", "mkv", "mp3", "wav", "m4a", "aac", "flac", "png",
                                      "jpg", "jpeg", "gif", "webp", "pdf", "doc", "docx", "rtf", "txt", "odt"}));
}

TEST(PickPath, FolderModeGrantsTheFolderOnly) {
  testing::TempDir dir;
  testing::write_file(dir / "backup" / "index.json", "{}");
  ScriptedDialogs dialogs({ScriptedAnswer::chosen({dir / "backup"})});
  ReadAllowList list;
  auto picked = pick_path(dialogs, list, PickTarget::kFolder, "Backup this Archive");
  ASSERT_TRUE(picked && *picked);
  EXPECT_EQ(granted(list), ReadAllowList::Paths{std::filesystem::canonical(dir / "backup")});
  // Folder mode sends no filters, unlike file mode's media filter.
  EXPECT_EQ(dialogs.requests()[0].kind, "folder");
  EXPECT_TRUE(dialogs.requests()[0].filters.empty());
}

TEST(PickPath, CancelClosedAndFailedDialogs) {
  ReadAllowList list;
  ScriptedDialogs dialogs(
      {ScriptedAnswer::cancelled(), ScriptedAnswer::closed(), ScriptedAnswer::failure("not a local file")});
  // The three scripted answers are used in order: a cancel gives no path, a closed dialog the
  // closed-channel text, a failure its own text unchanged.
  EXPECT_EQ(pick_path(dialogs, list, PickTarget::kFolder, "t").value(), std::nullopt);
  EXPECT_EQ(pick_path(dialogs, list, PickTarget::kFolder, "t").error(), "receiving on a closed channel");
  EXPECT_EQ(pick_path(dialogs, list, PickTarget::kFolder, "t").error(), "not a local file");

  UnshownDialogs unshown;
  EXPECT_EQ(pick_path(unshown, list, PickTarget::kMediaFile, "t").error(), "receiving on a closed channel");
  // Both the save picker and confirm go through wait_for, so a dropped completion gives the same
  // closed-channel text.
  EXPECT_EQ(pick_save_path(unshown, "t", "a.pdf", "PDF certificate", "pdf").error(), "receiving on a closed channel");
  EXPECT_EQ(confirm_and_wait(unshown, {}).error(), "receiving on a closed channel");
  // No call answered a path, so nothing was granted.
  EXPECT_TRUE(granted(list).empty());
}

TEST(PickSavePath, AsksWithOneFilterAndGrantsNothing) {
  testing::TempDir dir;
  testing::write_file(dir / "certificate.pdf", "%PDF");
  ScriptedDialogs dialogs({ScriptedAnswer::chosen({dir / "certificate.pdf"}), ScriptedAnswer::cancelled()});
  ReadAllowList list;
  // The chosen save path is answered even though the file exists; replacing it is left to the
  // caller.
  EXPECT_EQ(pick_save_path(dialogs, "Save certificate", "Seal.pdf", "PDF certificate", "pdf").value(),
            dir / "certificate.pdf");
  // The second scripted answer, a cancel, gives no path.
  EXPECT_EQ(pick_save_path(dialogs, "Save certificate", "Seal.pdf", "PDF certificate", "pdf").value(), std::nullopt);
  EXPECT_TRUE(granted(list).empty());
  const auto request = dialogs.requests()[0];
  EXPECT_EQ(request.kind, "save");
  EXPECT_EQ(request.default_name, "Seal.pdf");
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].name, "PDF certificate");
  EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"pdf"});
}

TEST(ConfirmAndWait, AnswersTheChoice) {
  ScriptedDialogs dialogs({ScriptedAnswer::confirm(true), ScriptedAnswer::confirm(false)});
  const ConfirmRequest request{.title = "Replace the signing key?", .confirm_label = "Replace the key",
                               .cancel_label = "Keep this key"};
  // True only for the confirm button, false otherwise.
  EXPECT_EQ(confirm_and_wait(dialogs, request).value(), true);
  EXPECT_EQ(confirm_and_wait(dialogs, request).value(), false);
  // The request reaches the dialogs with its labels as given.
  EXPECT_EQ(dialogs.requests()[0].confirm_label, "Replace the key");
}

}  // namespace
}  // namespace zd
