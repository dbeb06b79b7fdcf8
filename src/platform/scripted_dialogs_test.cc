/*
 * Checks that scripts are parsed into every kind of answer and malformed scripts are refused. Also
 * checks that an answer of the wrong kind is used up without reply, and that the log holds exactly
 * one JSON line per request.
 */
#include "platform/scripted_dialogs.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace zd {
namespace {

TEST(ScriptedDialogs, ReadsEveryKindOfAnswerFromAFile) {
  testing::TempDir dir;
  // Seven entries, one for each accepted form. Both [] and null become kChosen with no paths,
  // which is how a cancel is represented.
  testing::write_file(dir / "script.json", R"([["/a", "/b"], [], null, true, false, "closed", {"error": "no"}])");
  auto script = ScriptedDialogs::read_script(dir / "script.json");
  ASSERT_TRUE(script) << script.error();
  ASSERT_EQ(script->size(), 7u);
  EXPECT_EQ((*script)[0].paths, (std::vector<std::filesystem::path>{"/a", "/b"}));
  EXPECT_TRUE((*script)[1].paths.empty());
  EXPECT_EQ((*script)[2].kind, ScriptedAnswer::Kind::kChosen);
  EXPECT_TRUE((*script)[2].paths.empty());
  EXPECT_TRUE((*script)[3].confirmed);
  EXPECT_EQ((*script)[4].kind, ScriptedAnswer::Kind::kConfirmed);
  EXPECT_FALSE((*script)[4].confirmed);
  EXPECT_EQ((*script)[5].kind, ScriptedAnswer::Kind::kClosed);
  EXPECT_EQ((*script)[6].error, "no");
}

TEST(ScriptedDialogs, RefusesAnUnknownScript) {
  testing::TempDir dir;
  // [1] has an entry of no known form, an object is not an array at the top level, and
  // missing.json cannot be opened; all three must fail.
  testing::write_file(dir / "bad.json", R"([1])");
  testing::write_file(dir / "object.json", R"({"a": 1})");
  EXPECT_FALSE(ScriptedDialogs::read_script(dir / "bad.json"));
  EXPECT_FALSE(ScriptedDialogs::read_script(dir / "object.json"));
  EXPECT_FALSE(ScriptedDialogs::read_script(dir / "missing.json"));
}

// A confirm answer offered to a chooser is used up without calling back. A message still completes
// because it takes no answer.
TEST(ScriptedDialogs, AnAnswerOfTheWrongKindLeavesTheDialogUnanswered) {
  ScriptedDialogs dialogs({ScriptedAnswer::confirm(true)});
  bool answered = false;
  dialogs.choose({.title = "Open proof"}, [&](ChooserAnswer) { answered = true; });
  EXPECT_FALSE(answered);
  EXPECT_EQ(dialogs.answers_left(), 0u);
  bool acknowledged = false;
  dialogs.message({.text = "Saved."}, [&] { acknowledged = true; });
  EXPECT_TRUE(acknowledged);
  EXPECT_EQ(dialogs.requests().back().kind, "message");
}

TEST(ScriptedDialogs, LogsEachRequestAsOneJsonLine) {
  testing::TempDir dir;
  ScriptedDialogs dialogs({ScriptedAnswer::cancelled(), ScriptedAnswer::confirm(false)}, dir / "dialogs.log");
  // The default name holds double quotes to check escaping in the log. The empty text and label
  // fields must still appear as "".
  dialogs.choose({.mode = ChooserMode::kSave, .title = "Send proof", .filters = {{"DizudaviZez proof", {"qvrproof"}}},
                  .default_name = "a \"b\".qvrproof"},
                 [](ChooserAnswer) {});
  dialogs.confirm({.title = "Replace?", .text = "Sure?", .confirm_label = "Yes", .cancel_label = "No"}, [](bool) {});
  EXPECT_EQ(testing::read_file(dir / "dialogs.log"),
            R"({"kind":"save","title":"Send proof","text":"","filters":[{"name":"DizudaviZez proof","extensions":["qvrproof"]}],"defaultName":"a \"b\".qvrproof","confirmLabel":"","cancelLabel":""})"
            "\n"
            R"({"kind":"confirm","title":"Replace?","text":"Sure?","filters":[],"defaultName":"","confirmLabel":"Yes","cancelLabel":"No"})"
            "\n");
}

}  // namespace
}  // namespace zd
