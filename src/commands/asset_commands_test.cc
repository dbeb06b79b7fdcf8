/*
 * Tests the asset commands through CommandFixture, which runs a named command on JSON arguments
 * and returns its answer text or its error. Each test writes a catalogue and, where needed, a
 * tags.json under the fixture's default Archive root. It then calls the commands and checks the
 * answer, the bytes left on disk and what was kept. The tag helper checks every successful
 * update_archive_tags call three ways: the file's bytes, the answer string and the text handed
 * ahead must all be equal. Deletes are checked against links, bind mounts and absent drives. Tag
 * edits are checked against unreadable, oversized, linked and oddly spelled files.
 */
#include "commands/asset_commands.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>

#include "archive/assets_folder.h"
#include "archive/tags_file.h"
#include "base/testing/private_mounts.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"
#include "thumbnail_store/thumbnail_data_url.h"

namespace zd {
namespace {

using nlohmann::json;
using testing::CommandFixture;
using testing::file_bytes;
using testing::read_catalogue;
using testing::sample_catalogue;
using testing::write_catalogue;

// Bytes that jpeg_data_url turns into a thumbnail data URL in the delete test, so that every
// record carries a thumbnail.
const std::vector<std::uint8_t> kJpeg{0xFF, 0xD8, 0xFF, 0xD9};

class AssetCommandsTest : public ::testing::Test {
 protected:
  std::filesystem::path root() const { return fixture_.default_archive_root(); }
  std::filesystem::path tags_file() const { return root() / "tags.json"; }
  // Creates the Archive root first, so a tags file can be written before any catalogue exists; the
  // text is written byte for byte.
  void write_tags(std::string_view text) const {
    std::filesystem::create_directories(root());
    std::ofstream(tags_file(), std::ios::binary) << text;
  }

  // The answer of update_archive_tags, which is the text written, as a JSON string, and the text it handed the page
  // ahead.
  std::string tag(const std::string& asset_id, json tags, bool merge) {
    std::string ahead;
    // The fourth argument receives the text sent ahead of the answer; capturing it lets the helper
    // prove that this text matches what was written.
    const auto answer = fixture_.call("update_archive_tags", {{"assetId", asset_id}, {"tags", tags}, {"merge", merge}},
                                      {}, [&ahead](std::string_view text) { ahead = text; });
    // On failure the file and ahead checks are skipped and the error comes back prefixed, so each
    // caller compares one string either way.
    if (!answer) return "error: " + answer.error();
    // The answer is a JSON string holding the file's text, so it is parsed once to get the raw
    // text back.
    const std::string text = json::parse(*answer).get<std::string>();
    EXPECT_EQ(file_bytes(tags_file()), text);
    EXPECT_EQ(ahead, text);
    return text;
  }

  CommandFixture fixture_;
};

TEST_F(AssetCommandsTest, UnsafeOrUnknownIdsAreNotInThisArchive) {
  const std::string bytes = write_catalogue(root(), sample_catalogue());
  // A 65-character id, a path, a parent step and the empty id are each refused by all three
  // editing commands, with the same text as an unknown id.
  for (const std::string& id :
       {std::string(65, 'a'), std::string("assets/asset-1"), std::string(".."), std::string()}) {
    EXPECT_EQ(
        fixture_.call("update_archive_asset_meta", {{"assetId", id}, {"title", "T"}, {"description", ""}}).error(),
        "The package is not in this Archive.");
    EXPECT_EQ(fixture_.call("delete_archive_asset", {{"assetId", id}}).error(), "The package is not in this Archive.");
    EXPECT_EQ(fixture_.call("update_archive_tags", {{"assetId", id}, {"tags", {"a"}}, {"merge", true}}).error(),
              "The package is not in this Archive.");
  }
  // A safe but unknown id is refused by meta and delete; tags are not tried here, because they are
  // accepted for ids outside the catalogue further down.
  EXPECT_EQ(
      fixture_.call("update_archive_asset_meta", {{"assetId", "asset-9"}, {"title", ""}, {"description", ""}}).error(),
      "The package is not in this Archive.");
  EXPECT_EQ(fixture_.call("delete_archive_asset", {{"assetId", "asset-9"}}).error(),
            "The package is not in this Archive.");
  // Nothing was written: the catalogue keeps its exact bytes, and no refused edit created
  // tags.json.
  EXPECT_EQ(file_bytes(root() / "index.json"), bytes);
  EXPECT_FALSE(std::filesystem::exists(tags_file()));
}

TEST_F(AssetCommandsTest, MetaClipsTheTitleAndClearsABlankDescription) {
  auto catalogue = sample_catalogue();
  catalogue.assets[1].description = "old";
  write_catalogue(root(), catalogue);
  // Worked case: 2 spaces, 78 t's, 3 spaces and "and more" make 91 characters. The first 80 are
  // the 2 spaces and 78 t's, which trim to 78 t's.
  const std::string title = "  " + std::string(78, 't') + "   and more";
  const json answer = json::parse(
      fixture_.call("update_archive_asset_meta", {{"assetId", "asset-2"}, {"title", title}, {"description", " \n "}})
          .value());
  EXPECT_EQ(answer["title"], std::string(78, 't'));  // the first 80, then trimmed
  // A description of only whitespace is removed rather than stored empty, both in the answer and
  // on disk.
  EXPECT_FALSE(answer.contains("description"));
  // The answer still lists anchorReference, here as null.
  EXPECT_EQ(answer["anchorReference"], nullptr);
  const auto saved = read_catalogue(root());
  EXPECT_EQ(saved.assets[1].title, std::string(78, 't'));
  EXPECT_FALSE(saved.assets[1].description);
  // Only the named record changes; the first record still has no title.
  EXPECT_FALSE(saved.assets[0].title);
}

// A real package folder with files and a link that leads out of the Archive.
void make_package(const std::filesystem::path& folder, const std::filesystem::path& outside) {
  std::filesystem::create_directories(folder / "media");
  std::ofstream(folder / "package.qvn") << "package";
  std::ofstream(folder / "media" / "photo.jpg") << "photo";
  // The link points at a folder outside the Archive, so a delete that followed it would empty that
  // folder; keep.txt shows it did not.
  std::filesystem::create_directory_symlink(outside, folder / "outside-link");
}

TEST_F(AssetCommandsTest, DeleteRemovesEveryRecordItsFoldersAndItsTags) {
  const auto drive = fixture_.make_folder("drive");
  const auto outside = fixture_.make_folder("outside");
  std::ofstream(outside / "keep.txt") << "keep";
  auto catalogue = sample_catalogue();
  // Places the second Archive on drive; the delete must also reach the package kept there.
  testing::keep_archive_on(catalogue.archives[1], drive);
  catalogue.assets.push_back(catalogue.assets[0]);  // the same id twice
  // Every record gets a thumbnail, so the test can see that only asset-2's thumbnail file is left.
  for (auto& asset : catalogue.assets) asset.thumbnail_data_url = archive::SharedText(jpeg_data_url(kJpeg));
  write_catalogue(root(), catalogue);
  const auto on_drive = drive / "ZizaroduDava Archive" / "assets" / "asset-1";
  const auto in_root = root() / "assets" / "asset-1";
  make_package(on_drive, outside);
  make_package(in_root, outside);
  make_package(root() / "assets" / "asset-2", outside);
  write_tags(R"({"asset-1":["a"],"asset-0":["z"],"asset-2":["b"]})");

  // Three records become one: both copies of asset-1 go, and the answer is the JSON null.
  ASSERT_EQ(fixture_.call("delete_archive_asset", {{"assetId", "asset-1"}}), "null");
  const auto saved = read_catalogue(root());
  ASSERT_EQ(saved.assets.size(), 1u);
  EXPECT_EQ(saved.assets[0].id, "asset-2");
  // symlink_status is used rather than plain exists, so a leftover dangling link would also fail
  // the check.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(on_drive)));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(in_root)));
  EXPECT_TRUE(std::filesystem::exists(root() / "assets" / "asset-2" / "package.qvn"));
  EXPECT_EQ(file_bytes(outside / "keep.txt"), "keep");
  // asset-1's key is dropped and the file is rewritten compact with keys in byte order, so asset-0
  // now comes first.
  EXPECT_EQ(file_bytes(tags_file()), R"({"asset-0":["z"],"asset-2":["b"]})");
  EXPECT_EQ(testing::list_folder(root() / "thumbnails"), std::vector<std::string>{"asset-2.jpg"});
}

// The asset goes from the catalogue; its assets folder, a link out of the Archive, is left and said.
TEST_F(AssetCommandsTest, DeleteLeavesFoldersThatResolveOutsideTheirStorageRoot) {
  const auto outside = fixture_.make_folder("elsewhere");
  make_package(outside / "asset-2", outside);
  write_catalogue(root(), sample_catalogue());
  // Replaces the root's assets folder with a link to a folder outside the root.
  std::filesystem::create_directory_symlink(outside, root() / "assets");
  EXPECT_EQ(fixture_.call("delete_archive_asset", {{"assetId", "asset-2"}}).error(), archive::kArchiveFolderAlteredText);
  EXPECT_EQ(read_catalogue(root()).assets.size(), 1u);
  // The package behind the link keeps its bytes.
  EXPECT_EQ(file_bytes(outside / "asset-2" / "package.qvn"), "package");
}

// A folder mounted inside a package, or in its place, shares the drive's device number with it: the delete leaves
// the mount and what it shows, removes the rest and says so.
TEST(AssetDeleteMounts, AMountInOrAtAPackageIsLeftAndSaid) {
  // Bind mounts need a private mount namespace; where one cannot be entered, the test is skipped
  // with the reason given.
  if (const std::string refused = testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program;
  const auto root = program.default_archive_root();
  write_catalogue(root, sample_catalogue());
  const auto music = program.make_folder("MyMusic");
  std::ofstream(music / "report.mp3") << "the user's report";
  std::ofstream(music / "other.txt") << "the user's";
  const auto inside = root / "assets" / "asset-1";
  make_package(inside, program.make_folder("outside"));
  const auto in_place = root / "assets" / "asset-2";
  std::filesystem::create_directories(in_place);
  // music is bind-mounted over the media folder inside asset-1 and over the whole asset-2 folder.
  for (const auto& at : {inside / "media", in_place}) {
    ASSERT_EQ(::mount(music.c_str(), at.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  }

  for (const char* id : {"asset-1", "asset-2"}) {
    EXPECT_EQ(program.call("delete_archive_asset", {{"assetId", id}}).error(), archive::kArchiveFolderAlteredText)
        << id;
    // After each delete the mounted folder still lists both files, so nothing was removed through
    // the mount.
    EXPECT_EQ(testing::list_folder(music), (std::vector<std::string>{"other.txt", "report.mp3"})) << id;
  }
  // Both records are gone, although each delete answered with an error.
  EXPECT_EQ(read_catalogue(root).assets.size(), 0u);
  // Inside asset-1 only the mount point media remains: package.qvn and outside-link were removed
  // around it.
  EXPECT_EQ(testing::list_folder(inside), std::vector<std::string>{"media"});
  EXPECT_EQ(file_bytes(music / "report.mp3"), "the user's report");
  // umount succeeds only while a mount is still in place, which shows that neither delete took a
  // mount away.
  for (const auto& at : {inside / "media", in_place}) EXPECT_EQ(::umount(at.c_str()), 0);
}

TEST_F(AssetCommandsTest, DeleteOnADriveThatIsAwayKeepsThatPackage) {
  auto catalogue = sample_catalogue();
  // The second Archive's storage path names a folder that does not exist, as for a drive that is
  // not plugged in.
  catalogue.archives[1].storage_path = (fixture_.make_folder("unplugged") / "gone").string();
  write_catalogue(root(), catalogue);
  write_tags("not json");
  // The delete still answers null, and the record goes: two records become one.
  ASSERT_EQ(fixture_.call("delete_archive_asset", {{"assetId", "asset-1"}}), "null");
  EXPECT_EQ(read_catalogue(root()).assets.size(), 1u);
  // The unreadable tags file neither blocks the delete nor is rewritten by it.
  EXPECT_EQ(file_bytes(tags_file()), "not json");
}

TEST_F(AssetCommandsTest, TagsAreTrimmedCutDeduplicatedAndMerged) {
  write_tags(R"({"asset-1":["a","b"],"zz":[],"asset-0":["x"]})");
  const json given = {"b", " c ", ""};
  // Merge: the existing a and b, plus the given b (already there), c (trimmed from " c ") and ""
  // (dropped), give a, b, c. Keys are written sorted.
  EXPECT_EQ(tag("asset-1", given, true), R"({"asset-0":["x"],"asset-1":["a","b","c"],"zz":[]})");
  // Without merge, the given list replaces the old one.
  EXPECT_EQ(tag("asset-1", given, false), R"({"asset-0":["x"],"asset-1":["b","c"],"zz":[]})");
  // An empty replacement removes the asset's key entirely.
  EXPECT_EQ(tag("asset-1", json::array(), false), R"({"asset-0":["x"],"zz":[]})");
  // An empty list still writes, with or without an entry.
  EXPECT_EQ(tag("asset-1", {" ", ""}, true), R"({"asset-0":["x"],"zz":[]})");

  write_tags(R"({"asset-1":["a","a",7,null,"A"]})");
  // Existing strings are kept as they stand, the duplicate a included, while 7 and null are
  // dropped. The given a and A are both already present, since matching is case-sensitive. The
  // no-break and ideographic spaces trim away, leaving b.
  EXPECT_EQ(tag("asset-1", {"a", "A", "\u00a0b\u3000"}, true), R"({"asset-1":["a","a","A","b"]})");
  EXPECT_EQ(tag("asset-1", {"x"}, false), R"({"asset-1":["x"]})");
  write_tags(R"({"asset-1":"text"})");
  // A value that is not an array reads as no tags, so the merge gives just x.
  EXPECT_EQ(tag("asset-1", {"x"}, true), R"({"asset-1":["x"]})");

  // 50 characters keep their first 40 (code points, not bytes); 250 tags keep the first 200.
  std::string long_tag;
  // 39 two-byte é plus 11 x make 50 code points. The first 40 are the 39 é and one x, which is 79
  // bytes, hence substr(0, 39 * 2 + 1).
  for (int i = 0; i < 50; ++i) long_tag += i < 39 ? "é" : "x";
  // An id that is not in the catalogue is still accepted for tags; asset-1's earlier ["x"] stays
  // beside it.
  EXPECT_EQ(tag("not-in-catalogue", {long_tag}, false),
            R"({"asset-1":["x"],"not-in-catalogue":[")" + long_tag.substr(0, 39 * 2 + 1) + R"("]})");
  json many = json::array();
  for (int i = 0; i < 250; ++i) many.push_back("t" + std::to_string(i));
  const json written = json::parse(tag("asset-2", many, false));
  // Of the 250 tags given, the first 200 are kept: t0 to t199.
  ASSERT_EQ(written["asset-2"].size(), 200u);
  EXPECT_EQ(written["asset-2"][199], "t199");
}

TEST_F(AssetCommandsTest, ReadAnswersTheRawTextAndCreatesNothing) {
  // With no tags.json, the answer is the text {} as a JSON string, and no file is made.
  EXPECT_EQ(fixture_.call("read_archive_tags"), R"("{}")");
  EXPECT_FALSE(std::filesystem::exists(tags_file()));
  write_tags("{\"a\": [\"x\"]}\n");
  // An existing file is answered verbatim, spacing and trailing newline included, without being
  // reparsed.
  EXPECT_EQ(fixture_.call("read_archive_tags"), R"("{\"a\": [\"x\"]}\n")");
}

// tags.json holds every asset's tags: a file that cannot be read as an object is reported and kept.
TEST_F(AssetCommandsTest, AnUnreadableTagsFileIsNeverOverwritten) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[\"a\"]", "invalid type: sequence, expected a map at line 1 column 0"},
      {"{\"a\":[\"x\"],}", "trailing comma at line 1 column 12"},
      {"{\"a\":[],\"a\":[\"x\"]}", "duplicate field `a` at line 1 column 11"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"\xff", "stream did not contain valid UTF-8"},
      // JSON that no changeable value holds: said, not a crash.
      {"{\"a\":1e400}", "The JSON text could not be read."},
      {"{\"a\":[\"\\ud800\"]}", "The JSON text could not be read."},
  };
  for (const auto& c : cases) {
    write_tags(c.text);
    // Each case fails the merge with the reader's message and leaves the bytes as they were.
    EXPECT_EQ(tag("asset-1", {"new"}, true), std::string("error: ") + c.error) << c.text;
    EXPECT_EQ(file_bytes(tags_file()), c.text);
    // Reading still answers the raw text even when it is not valid JSON; only the invalid UTF-8
    // case answers {}.
    EXPECT_EQ(fixture_.call("read_archive_tags").value(), c.text[0] == '\xff' ? R"("{}")" : json(c.text).dump());
  }
  // A delete still deletes, and says so.
  write_catalogue(root(), sample_catalogue());
  EXPECT_EQ(fixture_.call("delete_archive_asset", {{"assetId", "asset-1"}}), "null");
  EXPECT_EQ(read_catalogue(root()).assets.size(), sample_catalogue().assets.size() - 1);
  // After the loop the file holds the last case's text, with its lone surrogate escape, and the
  // delete leaves it untouched.
  EXPECT_EQ(file_bytes(tags_file()), cases[std::size(cases) - 1].text);
}

// tags.json is read as every file of the Archive is, never through a link, and within a bound: a link to a file
// outside the Archive once had that file handed to the page and written into the Archive's tags.json by the next
// edit; a sparse file of NUL bytes was answered with each NUL six bytes long (100 MB: 17.9 s and 1,161 MB). Each
// reads as no tags, and an edit says why and leaves the file as it is.
TEST_F(AssetCommandsTest, TagsAreReadNeitherThroughALinkNorPastTheirBound) {
  using Path = std::filesystem::path;
  const Path outside = fixture_.make_folder("outside") / "private.json";
  testing::write_file(outside, R"({"asset-1":["a private note"]})");
  const struct {
    const char* file;
    void (*make)(const Path& tags, const Path& outside);
    std::string_view error;
  } cases[] = {
      {"a link to a file outside",
       [](const Path& tags, const Path& target) { std::filesystem::create_symlink(target, tags); },
       "The Archive's tags.json is a link, which is never read."},
      {"a file past the bound",
       [](const Path& tags, const Path&) {
         testing::write_file(tags, "{}");
         // Extends the file with zero bytes to one past kMaxTagsFileBytes, the bound that the
         // error reports as 128 MiB.
         std::filesystem::resize_file(tags, archive::kMaxTagsFileBytes + 1);
       },
       "The Archive's tags.json is larger than 128 MiB."},
      {"NUL bytes after the object",
       [](const Path& tags, const Path&) {
         testing::write_file(tags, R"({"asset-1":["a"]})");
         // Pads the valid object with NUL bytes up to 1 MiB.
         std::filesystem::resize_file(tags, 1 << 20);
       },
       "The Archive's tags.json holds a control character, which no JSON text holds."},
  };
  std::filesystem::create_directories(root());
  for (const auto& c : cases) {
    // Each case starts from no file; remove on a link removes the link, not its target.
    std::filesystem::remove(tags_file());
    c.make(tags_file(), outside);
    const auto status = std::filesystem::symlink_status(tags_file());
    EXPECT_EQ(fixture_.call("read_archive_tags"), R"("{}")") << c.file;
    EXPECT_EQ(tag("asset-1", {"new"}, true), "error: " + std::string(c.error)) << c.file;
    // The entry's kind, link or regular file, is the same after the refused edit.
    EXPECT_EQ(std::filesystem::symlink_status(tags_file()).type(), status.type()) << c.file;
  }
  // The last case's 1 MiB file keeps its size: the edit neither rewrote nor trimmed it.
  EXPECT_EQ(std::filesystem::file_size(tags_file()), 1u << 20);
  // The link's target outside the Archive is never written.
  EXPECT_EQ(file_bytes(outside), R"({"asset-1":["a private note"]})");
}

// Files written by hand or by other programs: an edit writes them compact, keys in byte order, every value as it
// reads, and the same bytes whatever way the text spelled them.
TEST_F(AssetCommandsTest, AnEditWritesAnyReadableTagsFileInOneForm) {
  // Each case gives the file's text, the asset edited, the tags, whether they merge, and the exact
  // bytes the edit must write.
  const struct {
    const char* text;
    const char* asset_id;
    json tags;
    bool merge;
    const char* written;
  } cases[] = {
      {" {\n  \"b\" : [ \"x\" , \"y\" ] ,\n\t\"a\":[]\r\n}\n", "a", {"n"}, true,
       R"({"a":["n"],"b":["x","y"]})"},
      {"{\"c\":[\"1\"],\"a\":[\"2\"],\"b\":[\"3\"]}", "d", {"4"}, false,
       R"({"a":["2"],"b":["3"],"c":["1"],"d":["4"]})"},
      {"{\"\\u0061\":[\"x\"],\"Z\":[],\"\\u00e9\":[],\"z\":[]}", "b", {"y"}, false,
       R"({"Z":[],"a":["x"],"b":["y"],"z":[],"é":[]})"},
      {"{\"k\\u0065y\":[\"\\u00e9\",\"\\/\",\"\\u001f\\u007f\",\"\\b\\f\\n\\r\\t\",\"\\\"\\\\\",\"\\ud83d\\ude00\"]}", "a", {"x"}, true,
       "{\"a\":[\"x\"],\"key\":[\"\xC3\xA9\",\"/\",\"\\u001f\x7F\",\"\\b\\f\\n\\r\\t\",\"\\\"\\\\\",\"\xF0\x9F\x98\x80\"]}"},
      {"{\"a\\u0000b\":[\"\\u0000\"],\"a\":[]}", "c", {"x"}, true,
       R"({"a":[],"a\u0000b":["\u0000"],"c":["x"]})"},
      {"{\"s\":\"text\",\"n\":12,\"f\":1.50,\"e\":1E2,\"neg\":-0,\"negf\":-0.0,\"tiny\":1e-400,\"u\":18446744073709551615,"
       "\"big\":18446744073709551616,\"min\":-9223372036854775808,\"t\":true,\"z\":null,\"o\":{\"b\":[1],\"a\":{}},"
       "\"nested\":[[\"a\"],[], {\"k\":1,\"k\":2}]}", "x", {"y"}, true,
       R"({"big":1.8446744073709552e19,"e":100.0,"f":1.5,"min":-9223372036854775808,"n":12,"neg":0,"negf":-0.0,)"
       R"("nested":[["a"],[],{"k":2}],"o":{"a":{},"b":[1]},"s":"text","t":true,"tiny":0.0,"u":18446744073709551615,)"
       R"("x":["y"],"z":null})"},
      {"{\"asset-1\": [ \"a\", \"\\u0062\", 7, [\"c\"], \"a\", {} ] }", "asset-1", {"d", "b"}, true,
       R"({"asset-1":["a","b","a","d"]})"},
      {"{\"asset\\u002d1\":[\"a\"],\"asset-2\" :[\"b\" ]}", "asset-1", {"c"}, true,
       R"({"asset-1":["a","c"],"asset-2":["b"]})"},
      {"{\"asset-1\":[\"a\"],\"asset-2\" :[\"b\" ]}", "asset-1", json::array(), false,
       R"({"asset-2":["b"]})"},
      {"{\"asset-2\" :[\"b\" ]}", "asset-1", json::array(), false,
       R"({"asset-2":["b"]})"},
      {" { } ", "asset-1", {"a"}, true,
       R"({"asset-1":["a"]})"},
      {"{\"asset-1\":\"old\",\"b\":[\"\xc3\xa9\",\"\xf0\x9f\x98\x80\"]}", "asset-1", {"x"}, true,
       R"({"asset-1":["x"],"b":["é","😀"]})"},
  };
  for (const auto& c : cases) {
    write_tags(c.text);
    EXPECT_EQ(tag(c.asset_id, c.tags, c.merge), c.written) << c.text;
  }
  // One byte away from the compact form: each is written again whole, not kept around the new entry.
  const std::pair<const char*, const char*> near_compact[] = {
      {"{\"a\":[\"1\"]}\n", R"({"a":["1"],"z":["x"]})"},
      {"{\"a\" :[\"1\"]}", R"({"a":["1"],"z":["x"]})"},
      {"{\"a\": [\"1\"]}", R"({"a":["1"],"z":["x"]})"},
      {"{\"a\":[\"1\"] }", R"({"a":["1"],"z":["x"]})"},
      {" {\"a\":[\"1\"]}", R"({"a":["1"],"z":["x"]})"},
      {"{\"a\":[\"1\", \"2\"]}", R"({"a":["1","2"],"z":["x"]})"},
      {"{\"a\":[\"1\"] ,\"b\":[]}", R"({"a":["1"],"b":[],"z":["x"]})"},
      {"{\"a\":[1],\"b\":[\"\\/\"]}", R"({"a":[1],"b":["/"],"z":["x"]})"},
      {"{\"a\":[true]}", R"({"a":[true],"z":["x"]})"},
      {"{\"a\":\"\\u0031\"}", R"({"a":"1","z":["x"]})"},
      {"{\"ab\":[],\"a\":[]}", R"({"a":[],"ab":[],"z":["x"]})"},
      {"{\"\xc3\xa9\":[],\"y\":[]}", R"({"y":[],"z":["x"],"é":[]})"},
  };
  for (const auto& [text, written] : near_compact) {
    write_tags(text);
    // Each input is one byte away from the compact form, yet the whole file is reformatted; z
    // sorts after every other key except é.
    EXPECT_EQ(tag("z", {"x"}, false), written) << text;
  }

  // A delete writes the same form when the asset had tags, and leaves the file alone when it had none.
  write_catalogue(root(), sample_catalogue());
  write_tags(" {\"asset-1\": [\"a\"], \"asset-0\":[\"\\u007a\"]}");
  ASSERT_EQ(fixture_.call("delete_archive_asset", {{"assetId", "asset-1"}}), "null");
  EXPECT_EQ(file_bytes(tags_file()), R"({"asset-0":["z"]})");
  write_tags(" {\"asset-0\":[\"\\u007a\"]}");
  ASSERT_EQ(fixture_.call("delete_archive_asset", {{"assetId", "asset-2"}}), "null");
  // asset-2 had no entry, so even the leading space survives.
  EXPECT_EQ(file_bytes(tags_file()), " {\"asset-0\":[\"\\u007a\"]}");
}

TEST_F(AssetCommandsTest, TwoThreadsTaggingDifferentAssetsKeepBoth) {
  // Twenty rounds give a lost entry more chances to show; each round starts with no file.
  for (int round = 0; round < 20; ++round) {
    std::filesystem::remove(tags_file());
    const auto tag_in_thread = [&](const char* asset_id, const char* text) {
      return std::thread([this, asset_id, text] {
        const auto answer =
            fixture_.call("update_archive_tags", {{"assetId", asset_id}, {"tags", {text}}, {"merge", true}});
        EXPECT_TRUE(answer) << answer.error();
      });
    };
    std::thread first = tag_in_thread("asset-1", "one");
    std::thread second = tag_in_thread("asset-2", "two");
    first.join();
    second.join();
    // Both entries must survive: an edit that read the file before the other one wrote would drop
    // an entry.
    EXPECT_EQ(file_bytes(tags_file()), R"({"asset-1":["one"],"asset-2":["two"]})");
  }
}

}  // namespace
}  // namespace zd
