#include "archive/tags_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/temp_dir.h"

namespace zd::archive {
namespace {

// A file already compact and in order keeps every byte but the asset's entry, wherever that entry is or goes.
TEST(TagsFile, AnEditOfACompactFileChangesOnlyThatEntry) {
  const struct {
    const char* text;
    const char* asset_id;
    std::vector<std::string> given;
    bool merge;
    const char* written;
  } cases[] = {
      {"{}", "a", {"x"}, false, R"({"a":["x"]})"},
      {"{}", "a", {}, false, "{}"},
      {R"({"b":["1"]})", "a", {"x"}, false, R"({"a":["x"],"b":["1"]})"},
      {R"({"b":["1"]})", "c", {"x"}, false, R"({"b":["1"],"c":["x"]})"},
      {R"({"a":["1"],"c":["3"]})", "b", {"x"}, false, R"({"a":["1"],"b":["x"],"c":["3"]})"},
      {R"({"a":["1"],"b":["2"]})", "b", {"3"}, true, R"({"a":["1"],"b":["2","3"]})"},
      {R"({"a":["1"],"b":["2"]})", "a", {"3"}, false, R"({"a":["3"],"b":["2"]})"},
      {R"({"a":["1"],"b":["2"],"c":["3"]})", "a", {}, false, R"({"b":["2"],"c":["3"]})"},
      {R"({"a":["1"],"b":["2"],"c":["3"]})", "b", {}, false, R"({"a":["1"],"c":["3"]})"},
      {R"({"a":["1"],"b":["2"],"c":["3"]})", "c", {}, false, R"({"a":["1"],"b":["2"]})"},
      {R"({"b":["2"]})", "b", {}, false, "{}"},
      {R"({"b":["2"]})", "a", {}, true, R"({"b":["2"]})"},
      // Lists inside a list and a lone string are compact too; a merge takes only the list's texts.
      {R"({"a":[["n"],"1"],"b":"s"})", "a", {"2", "1"}, true, R"({"a":["1","2"],"b":"s"})"},
      {R"({"b":"s"})", "b", {"2"}, true, R"({"b":["2"]})"},
      // A key that begins another sorts before it.
      {R"({"asset-1":["a"],"asset-10":["b"]})", "asset-1", {"x"}, true, R"({"asset-1":["a","x"],"asset-10":["b"]})"},
      {R"({"asset-1":["a"],"asset-10":["b"]})", "asset-", {"x"}, true,
       R"({"asset-":["x"],"asset-1":["a"],"asset-10":["b"]})"},
      {"{\"y\":[],\"\xc3\xa9\":[\"1\"]}", "z", {"x"}, false, "{\"y\":[],\"z\":[\"x\"],\"\xc3\xa9\":[\"1\"]}"},
      // Tags holding any character, escaped as the writer escapes them.
      {R"({"a":["1\"2"]})", "b", {"x"}, false, R"({"a":["1\"2"],"b":["x"]})"},
      {R"({"a":["say \"hi\"","back\\slash","{x}","tab\there","\u0001\u001f"],"c":["3"]})", "b", {"x"}, false,
       R"({"a":["say \"hi\"","back\\slash","{x}","tab\there","\u0001\u001f"],"b":["x"],"c":["3"]})"},
      {R"({"a":["q\"","\b\f\n\r"]})", "a", {"x\"y"}, true, R"({"a":["q\"","\b\f\n\r","x\"y"]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_asset_tags(c.text, c.asset_id, c.given, c.merge), c.written) << c.text << " " << c.asset_id;
  }
}

// A text an edit does not find in the writer's own form is judged by the strict reader: refused with its words, or
// written again whole.
TEST(TagsFile, ATextNotInTheWritersFormIsCheckedWhole) {
  const struct {
    const char* text;
    const char* answer;  // the text written, or the reader's error
  } cases[] = {
      {R"({"a":["1""2"]})", "expected `,` or `]` at line 1 column 10"},
      {R"({"a":["1",]})", "expected value at line 1 column 11"},
      {R"({"a":["1"],})", "trailing comma at line 1 column 12"},
      {R"({"a":["1"]"b":[]})", "expected `,` or `}` at line 1 column 11"},
      {R"({"a":["1"],"a":["2"]})", "duplicate field `a` at line 1 column 14"},
      {R"({"a":["1"])", "EOF while parsing an object at line 1 column 10"},
      {R"({"a":["1"]}x)", "trailing characters at line 1 column 12"},
      {"{\"a\":[\"\x01\"]}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
      {"{\"a\":[\"\xff\"]}", "The JSON text could not be read."},
      {R"({"a":["1"]} )", R"({"a":["1"],"b":["x"]})"},
      {R"({"b":[],"a":["1"]})", R"({"a":["1"],"b":["x"]})"},
      {R"({"a":["\u0031"]})", R"({"a":["1"],"b":["x"]})"},
      // Escapes the writer never gives, and a key with one, are written again as it gives them.
      {R"({"a":["\/"]})", R"({"a":["/"],"b":["x"]})"},
      {R"({"a":["\u001F"]})", R"({"a":["\u001f"],"b":["x"]})"},
      {R"({"a":["\u000a"]})", R"({"a":["\n"],"b":["x"]})"},
      {R"({"\u0061":["1"]})", R"({"a":["1"],"b":["x"]})"},
  };
  for (const auto& c : cases) {
    const auto written = with_asset_tags(c.text, "b", std::vector<std::string>{"x"}, false);
    EXPECT_EQ(written ? *written : written.error(), c.answer) << c.text;
  }
}

// A text in another form is written again entry by entry, each value read only when it is no longer than a list of
// tags may be: 8 MiB of {} or of "x" in one entry were read whole into a document, 335 MB and 234 MB.
TEST(TagsFile, AnEntryOfAnotherFormIsReadNoFurtherThanAListOfTagsMayBe) {
  for (const std::string_view value : {R"(["x")", "[1"}) {
    for (const std::size_t more : {0, 1}) {
      const std::string padded =
          std::string(value) + std::string(kMaxTagsValueBytes - value.size() - 1 + more, ' ') + "]";
      const std::string text = R"({"a": )" + padded + "}";
      const auto written = with_asset_tags(text, "b", std::vector<std::string>{"y"}, false);
      EXPECT_EQ(written ? *written : written.error(),
                more == 0 ? R"({"a":)" + std::string(value) + R"(],"b":["y"]})" : std::string(kTagsEntryTooLongText))
          << value << " " << more;
    }
  }
  // An entry in the writer's form is spliced whatever its length, and read only for a merge within the bound.
  const std::string list = "[\"" + std::string(kMaxTagsValueBytes - 4, 'x') + "\"]";
  ASSERT_EQ(list.size(), kMaxTagsValueBytes);
  for (const std::size_t more : {0, 1}) {
    const std::string text = R"({"a":)" + list.substr(0, 2) + std::string(more, 'x') + list.substr(2) + "}";
    EXPECT_TRUE(with_asset_tags(text, "b", std::vector<std::string>{"y"}, true)) << more;
    const auto merged = with_asset_tags(text, "a", std::vector<std::string>{"y"}, true);
    EXPECT_EQ(merged ? "" : merged.error(), more == 0 ? "" : kTagsEntryTooLongText) << more;
  }
}

// The file is looked at many bytes a step: a control character is found wherever it stands, in a step with a tab,
// which is let through, as line ends are, and in the bytes past the last whole step.
TEST(TagsFile, AControlCharacterIsFoundWhereverItStands) {
  const testing::TempDir root;
  const std::string object = R"({"a":["x"]})";
  for (const std::size_t length : {std::size_t{16}, std::size_t{47}, std::size_t{64}}) {
    std::string spaced = object + std::string(length - object.size(), ' ');
    for (std::size_t at = object.size(); at < length; ++at) {
      for (const char control : {'\x01', '\x1f', '\0'}) {
        std::string text = spaced;
        text[object.size()] = '\t';
        text[at] = control;
        testing::write_file(root / kTagsFileName, text);
        EXPECT_EQ(read_tags_text(root.path()).error(), kTagsControlCharacterText) << length << " " << at;
      }
    }
    for (std::size_t at = object.size(); at < length; ++at) spaced[at] = "\t\n\r"[at % 3];
    testing::write_file(root / kTagsFileName, spaced);
    EXPECT_EQ(read_tags_text(root.path()), spaced) << length;
  }
}

TEST(TagsFile, ARemovalAnswersNothingForAnAssetWithoutAnEntry) {
  EXPECT_EQ(without_asset_tags(R"({"a":["1"],"b":["2"]})", "a"), R"({"b":["2"]})");
  EXPECT_EQ(without_asset_tags(" {\"b\":[\"2\"], \"a\":[1]}", "a"), R"({"b":["2"]})");
  EXPECT_EQ(without_asset_tags(R"({"a":["1"]})", "b"), std::nullopt);
  EXPECT_EQ(without_asset_tags(" {\"a\":[\"1\"]} ", "b"), std::nullopt);
  EXPECT_EQ(without_asset_tags("[]", "a").error(), "invalid type: sequence, expected a map at line 1 column 0");
}

}  // namespace
}  // namespace zd::archive
