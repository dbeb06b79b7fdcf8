/*
 * Tests the catalogue readers in record_reader.h against hand-written JSON texts. The helpers
 * build a catalogue around one asset that has every required key on a single line. This keeps the
 * column numbers in the expected errors countable from the text. error_of turns any parse into its
 * error text, or "(read)" on success. The tests cover defaults for missing keys, and values read
 * exactly as given. They also cover thumbnails kept alive by shared bytes, UTF-8 checks on raw
 * bytes, the heads-only read, escaped keys, the array form of each record, and the exact message
 * and position of each refusal.
 */
#include "archive/record_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace zd::archive {
namespace {

using namespace std::string_literals;

// One asset with every required key, on one line, so that columns are easy to count.
constexpr std::string_view kAssetRequired =
    R"("id":"a1","collectionId":"c1","filename":"clip.mov","byteSize":12,"mediaKind":"video",)"
    R"("mimeType":"video/quicktime","sha256":"ab","sealedAt":"2026-01-01T00:00:00.000Z","sealStatus":"sealed-local")";

// Wraps kAssetRequired, plus any extra keys, into a version-2 catalogue with no collections and
// one asset. An empty `extra_asset_keys` adds no comma, so the asset stays valid JSON. The asset's
// opening brace always stands at column 41, and the column numbers of the asset errors below are
// counted from it.
std::string index_with_asset(std::string_view extra_asset_keys) {
  std::string asset = "{" + std::string(kAssetRequired);
  if (!extra_asset_keys.empty()) asset += "," + std::string(extra_asset_keys);
  return R"({"version":2,"collections":[],"assets":[)" + asset + "}]}";
}

// The text with the first occurrence of `part` replaced.
std::string replaced(std::string text, std::string_view part, std::string_view by) {
  // `part` must be present. A failed find gives npos, and std::string::replace throws out_of_range
  // for a position past the end.
  return text.replace(text.find(part), part.size(), by);
}

// Makes parse results comparable as plain strings, both against expected texts and against the
// errors of the other readers.
std::string error_of(std::string_view text) {
  auto index = parse_index(text);
  return index ? std::string("(read)") : index.error();
}

// Libraries and archives may be left out and come back empty. Version and collections are
// required, as the refusals below show.
TEST(ParseIndex, MinimalCatalogueHasFourEmptyLists) {
  auto index = parse_index(R"({"version": 2, "collections": [], "assets": []})");
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(index->version, 2);
  EXPECT_TRUE(index->libraries.empty());
  EXPECT_TRUE(index->collections.empty());
  EXPECT_TRUE(index->archives.empty());
  EXPECT_TRUE(index->assets.empty());
}

// Each key that may be left out takes a default. A library gets accent #00D26A, sort order 0 and
// no fields or description. An archive counts as online and writable. An asset gets an empty
// archive id and an absent anchor and width.
TEST(ParseIndex, MissingKeysTakeTheirDefaults) {
  auto index = parse_index(
      R"({"version":2,"libraries":[{"id":"l","name":"Home","createdAt":"t"}],"collections":[],)"
      R"("archives":[{"id":"r","name":"N","collectionId":"c","createdAt":"t"}],"assets":[{)" +
      std::string(kAssetRequired) + "}]}");
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(index->libraries[0].accent, "#00D26A");
  EXPECT_EQ(index->libraries[0].sort_order, 0);
  EXPECT_TRUE(index->libraries[0].fields.empty());
  EXPECT_FALSE(index->libraries[0].description);
  EXPECT_TRUE(index->archives[0].drive_online);
  EXPECT_TRUE(index->archives[0].storage_writable);
  EXPECT_EQ(index->assets[0].archive_id, "");
  EXPECT_FALSE(index->assets[0].anchor_reference);
  EXPECT_FALSE(index->assets[0].width);
}

// Values are kept as written. 4294967295 is the largest u32, a null anchorReference reads as
// absent, and an empty title stays empty rather than absent. An unknown key with nested content is
// passed over. The thumbnail's escapes decode to UTF-8 bytes, with the surrogate pair becoming one
// four-byte character.
TEST(ParseIndex, ReadsEveryValueAsGiven) {
  auto index = parse_index(index_with_asset(
      R"("archiveId":"r","anchorReference":null,"width":4294967295,"height":0,)"
      R"("durationSeconds":3,"title":"","lastScan":{"status":"match","checkedAt":"t"},"unknown":{"deep":[1,{"x":null}]},)"
      R"("thumbnailDataUrl":"data:image/jpeg;base64,\/9j\u00e9\ud83d\ude00")"));
  ASSERT_TRUE(index) << index.error();
  const Asset& asset = index->assets[0];
  EXPECT_EQ(asset.archive_id, "r");
  EXPECT_EQ(asset.byte_size, 12u);
  EXPECT_FALSE(asset.anchor_reference);
  EXPECT_EQ(asset.width, 4294967295u);
  EXPECT_EQ(asset.height, 0u);
  EXPECT_EQ(asset.duration_seconds, 3.0);
  EXPECT_EQ(asset.title, "");
  ASSERT_TRUE(asset.last_scan);
  EXPECT_EQ(asset.last_scan->checked_at, "t");
  EXPECT_EQ(asset.last_scan->status, "match");
  EXPECT_EQ(asset.thumbnail_data_url, "data:image/jpeg;base64,/9j\xC3\xA9\xF0\x9F\x98\x80");
}

// Read from shared bytes, a plain thumbnail is a view of them and one with escapes is decoded; both outlive the
// caller's hold on the bytes, in the catalogue and in its copies.
TEST(ParseIndex, ThumbnailsOutliveTheTextTheyWereReadFrom) {
  auto text = std::make_shared<const std::string>(replaced(
      index_with_asset(R"("thumbnailDataUrl":"data:image/png;base64,AAAA")"), "}]}",
      "},{" + replaced(std::string(kAssetRequired), "a1", "a2") + R"(,"thumbnailDataUrl":"data:\/\/x\u00e9"}]})"));
  // Kept as a raw pointer so the views can be checked against the bytes after `text` has been
  // moved into the parser.
  const std::string* bytes = text.get();
  auto index = parse_index(std::move(text));
  ASSERT_TRUE(index) << index.error();
  // Copying and then clearing the original shows that the hold on the bytes travels with each copy
  // of the catalogue.
  const ArchiveIndex copy = *index;
  index->assets.clear();
  ASSERT_EQ(copy.assets.size(), 2u);
  EXPECT_EQ(copy.assets[0].thumbnail_data_url, "data:image/png;base64,AAAA");
  EXPECT_EQ(copy.assets[1].thumbnail_data_url, "data://x\xC3\xA9");
  // True only when a view lies wholly inside the parsed bytes, meaning it was not copied out of
  // them.
  const auto within = [&](std::string_view part) {
    return part.data() >= bytes->data() && part.data() + part.size() <= bytes->data() + bytes->size();
  };
  EXPECT_TRUE(within(copy.assets[0].thumbnail_data_url->view()));
  EXPECT_FALSE(within(copy.assets[1].thumbnail_data_url->view()));

  // A bad escape inside a thumbnail gives the same error whether the text is shared or plain.
  const std::string broken = index_with_asset(R"("thumbnailDataUrl":"data:\q")");
  EXPECT_EQ(parse_index(std::make_shared<const std::string>(broken)).error(), error_of(broken));
}

// Bytes that are not UTF-8 anywhere, read, passed over or past the first fault, give the text of a file that is not;
// UTF-8 text gives what parse_index gives.
TEST(ParseIndexBytes, RefusesBytesThatAreNotUtf8WhereverTheyStand) {
  // Holds both an escaped é and a raw UTF-8 é, so the text is valid UTF-8 with non-ASCII bytes in
  // it.
  const std::string good = index_with_asset("\"title\":\"caf\\u00e9 \xC3\xA9\"");
  // An invalid byte is placed in four spots: in a value that is read, in an unknown key that is
  // skipped, after an earlier type fault, and inside a bare array. The third case ("version":true
  // plus a trailing 0xFF) shows that the UTF-8 fault is reported even though the type fault comes
  // first in the text.
  const std::string cases[] = {
      index_with_asset("\"title\":\"caf\xE9\""),
      index_with_asset("\"unknown\":[\"\xE9\"]"),
      replaced(good, "\"version\":2", "\"version\":true") + "\xFF",
      "[\xC3]",
  };
  for (const std::string& bytes : cases) {
    // The owner is null because nothing here needs the bytes kept alive after the call.
    auto index = parse_index_bytes(nullptr, bytes);
    ASSERT_FALSE(index) << bytes;
    EXPECT_EQ(index.error(), "stream did not contain valid UTF-8") << bytes;
  }
  // For valid UTF-8, parse_index_bytes gives exactly what parse_index gives: the same catalogue,
  // and the same text for a type fault.
  EXPECT_EQ(parse_index_bytes(nullptr, good), parse_index(good));
  const std::string broken = replaced(good, "\"version\":2", "\"version\":true");
  EXPECT_EQ(parse_index_bytes(nullptr, broken).error(), error_of(broken));
}

// The heads are read as a whole read gives them; the assets are only checked as JSON, an array, in UTF-8.
TEST(ParseIndexHeads, ReadsAllButTheAssetsWhichAreCheckedAsJsonOnly) {
  // Holds one library, collection and archive and a valid asset, so a whole read succeeds and can
  // serve as the expected value.
  const std::string text =
      R"({"version":2,"libraries":[{"id":"l","name":"Home","createdAt":"t"}],"collections":[{"id":"c1",)"
      R"("name":"N","createdAt":"t"}],"archives":[{"id":"r","name":"N","collectionId":"c1","createdAt":"t"}],)"
      R"("assets":[{)" + std::string(kAssetRequired) + "}]}";
  ArchiveIndex whole = parse_index(text).value();
  whole.assets.clear();
  // The heads read must equal a whole read with only its asset list emptied.
  EXPECT_EQ(parse_index_heads(text), whole);

  // An asset a whole read refuses is passed over.
  EXPECT_TRUE(parse_index_heads(replaced(index_with_asset(""), R"("id":"a1",)", "")));
  // The heads read still refuses these, each with the same error parse_index_bytes gives. The
  // cases are an asset object left unclosed, an asset list that is not an array, and a non-UTF-8
  // byte inside an asset.
  const std::string refused[] = {
      replaced(index_with_asset(""), "}]}", "]}"),
      replaced(index_with_asset(""), R"("assets":[)", R"("assets":5,"x":[)"),
      index_with_asset("\"title\":\"caf\xE9\""),
  };
  for (const std::string& bytes : refused) {
    EXPECT_FALSE(parse_index_heads(bytes)) << bytes;
    EXPECT_EQ(parse_index_heads(bytes).error(), parse_index_bytes(nullptr, bytes).error()) << bytes;
  }
}

// A key may be written with escapes; it is still the key, found out of its usual place or in it.
TEST(ParseIndex, EscapedKeysAreTheSameKeys) {
  // substr(10) drops the plain "id":"a1", (ten characters) from kAssetRequired, so the escaped id
  // key takes its place at the start of the asset.
  auto index = parse_index(R"({"\u0076ersion":2,"c\u006fllections":[],"assets":[{"\u0069d":"a1",)" +
                           std::string(kAssetRequired.substr(10)) + "}]}");
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(index->version, 2);
  EXPECT_EQ(index->assets.at(0).id, "a1");
  // An escaped spelling of a key already given counts as a duplicate. Column 27 is the closing
  // quote of the repeated key.
  EXPECT_EQ(error_of(R"({"version":2,"versio\u006e":3,"collections":[],"assets":[]})"),
            "duplicate field `version` at line 1 column 27");
}

// 18446744073709551615 is the largest u64. One more is refused below, where it is read as a float.
TEST(ParseIndex, ReadsTheLargestByteSize) {
  auto index = parse_index(replaced(index_with_asset(""), "12", "18446744073709551615"));
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(index->assets[0].byte_size, 18446744073709551615u);
}

// Only JSON types are checked. An id that is no UUID, an empty name, a colour word as accent,
// version 7 and the smallest i32 sort order are all kept. The fields list accepts [key, value]
// pairs and also objects with keys in any order and extra keys, which are dropped.
TEST(ParseIndex, KeepsWhatOnlyTheCommandsWouldCheck) {
  auto index = parse_index(
      R"({"version":7,"libraries":[{"id":"not a uuid","name":"","accent":"red","createdAt":"",)"
      R"("fields":[["k","v"],{"value":"2","key":"k2","extra":1}],"sortOrder":-2147483648}],"collections":[],"assets":[]})");
  ASSERT_TRUE(index) << index.error();
  const Library& library = index->libraries[0];
  EXPECT_EQ(library.id, "not a uuid");
  EXPECT_EQ(library.accent, "red");
  EXPECT_EQ(library.sort_order, -2147483648);
  EXPECT_EQ(library.fields, (std::vector<MetaField>{{"k", "v"}, {"k2", "2"}}));
}

// Each record may be an array of its values in field order, with null for absent ones. Here the
// top level has 5 and the asset 24. An array may stop short of its last fields: the archive gives
// 11 of 13 and the collection 6 of 7. The refusals below show that 10 and 5 are too few.
TEST(ParseIndex, ArrayFormReadsLikeTheObjectForm) {
  auto from_array = parse_index(
      R"([2,[],[["c","C","t",null,null,null]],[["r","R","c",null,null,[],"t",3,null,null,null]],[)"
      R"(["a1","c1","","clip.mov",12,"video","video/quicktime","ab","s","sealed-local",null,null,null,)"
      R"(1.5,null,null,null,null,null,null,null,null,["t","missing"],null]]])");
  ASSERT_TRUE(from_array) << from_array.error();
  auto from_object = parse_index(
      R"({"version":2,"collections":[{"id":"c","name":"C","createdAt":"t"}],)"
      R"("archives":[{"id":"r","name":"R","collectionId":"c","createdAt":"t","sortOrder":3}],)"
      R"("assets":[{"id":"a1","collectionId":"c1","filename":"clip.mov","byteSize":12,"mediaKind":"video",)"
      R"("mimeType":"video/quicktime","sha256":"ab","sealedAt":"s","sealStatus":"sealed-local",)"
      R"("durationSeconds":1.5,"lastScan":{"checkedAt":"t","status":"missing"}}]})");
  ASSERT_TRUE(from_object) << from_object.error();
  EXPECT_EQ(*from_array, *from_object);
}

TEST(ParseIndex, RefusesWithTheReadersTextAndPosition) {
  // Each error is a message, then a 1-based line and a column where the reader gave up, with
  // column 0 for empty input. A byte-order mark is not passed over. 2e0 is reported as the float
  // 2.0, and an integer past u64's range is reported as a float too.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      // A NUL byte, after the catalogue, before it, in white space and in a text.
      {R"({"version":2,"collections":[],"assets":[]})" + "\0junk"s, "trailing characters at line 1 column 43"},
      {"\0{}"s, "expected value at line 1 column 1"},
      {R"({"version":2,)" + "\0"s + R"("collections":[],"assets":[]})", "key must be a string at line 1 column 14"},
      {R"({"version":2,"collections":[{"id":"a)" + "\0"s + R"("}],"assets":[]})",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 37"},
      {R"({"version":2,"collections":[],"assets":[]} x)", "trailing characters at line 1 column 44"},
      {R"({"version":2,"collections":[],"assets":[]}{})", "trailing characters at line 1 column 43"},
      {R"({"version":2,"collections":[],"assets":[])", "EOF while parsing an object at line 1 column 41"},
      {R"({"collections":[],"assets":[]})", "missing field `version` at line 1 column 30"},
      {"{\n  \"version\": 2,\n  \"assets\": []\n}", "missing field `collections` at line 4 column 1"},
      {R"({"version":256,"collections":[],"assets":[]})",
       "invalid value: integer `256`, expected u8 at line 1 column 14"},
      {R"({"version":-1,"collections":[],"assets":[]})",
       "invalid value: integer `-1`, expected u8 at line 1 column 13"},
      {R"({"version":2.0,"collections":[],"assets":[]})",
       "invalid type: floating point `2.0`, expected u8 at line 1 column 14"},
      {R"({"version":2e0,"collections":[],"assets":[]})",
       "invalid type: floating point `2.0`, expected u8 at line 1 column 14"},
      {R"({"version":"2","collections":[],"assets":[]})",
       "invalid type: string \"2\", expected u8 at line 1 column 14"},
      {R"({"version":null,"collections":[],"assets":[]})", "invalid type: null, expected u8 at line 1 column 15"},
      {R"({"version":2,"version":2,"collections":[],"assets":[]})",
       "duplicate field `version` at line 1 column 22"},
      {R"({"version":2,"collections":{},"assets":[]})", "invalid type: map, expected a sequence at line 1 column 27"},
      {R"({"version":2,"collections":[],"assets":[7]})",
       "invalid type: integer `7`, expected struct Asset at line 1 column 41"},
      {R"(["x"])", "invalid type: string \"x\", expected u8 at line 1 column 4"},
      // The length is the number of values given, even where a missing field has a default.
      {"[2]", "invalid length 1, expected struct ArchiveIndex with 5 elements at line 1 column 3"},
      {R"({"version":2,"collections":[],"assets":[["id","c"]]})",
       "invalid length 2, expected struct Asset with 24 elements at line 1 column 50"},
      {"[2,[],[],[],[],1]", "trailing characters at line 1 column 16"},
      {"[2,[],[],[],[],]", "trailing comma at line 1 column 16"},
      {R"({"version":2,"collections":[],"archives":[["r","R","c",null,null,[],"t",0,null,null]],"assets":[]})",
       "invalid length 10, expected struct Archive with 13 elements at line 1 column 84"},
      {R"({"version":2,"collections":[["c","C","t",null,null]],"assets":[]})",
       "invalid length 5, expected struct Collection with 7 elements at line 1 column 51"},
      {replaced(index_with_asset(""), R"(,"sealStatus":"sealed-local")", ""),
       "missing field `sealStatus` at line 1 column 208"},
      {index_with_asset(R"("width":-1)"), "invalid value: integer `-1`, expected u32 at line 1 column 246"},
      {index_with_asset(R"("width":4294967296)"),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 254"},
      {index_with_asset(R"("durationSeconds":"3")"),
       "invalid type: string \"3\", expected f64 at line 1 column 257"},
      {index_with_asset(R"("title":5)"), "invalid type: integer `5`, expected a string at line 1 column 245"},
      {index_with_asset(R"("lastScan":{"status":"match"})"),
       "missing field `checkedAt` at line 1 column 265"},
      {replaced(index_with_asset(""), "12", "18446744073709551616"),
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 124"},
      // Inside a value that is read, and inside one that is skipped.
      {R"({"version":2,"collections":[{"id":"\q"}]})", "invalid escape at line 1 column 37"},
      {R"({"version":2,"collections":[],"assets":[],"x":"\q"})", "invalid escape at line 1 column 49"},
      {"{\"version\":2,\"collections\":[{\"id\":\"a\tb\"}]}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 37"},
      {"{\"version\":2,\"collections\":[],\"assets\":[],\"x\":\"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 48"},
      {"{\"version\":2,\"collections\":[],\"assets\":[],\"x\":[1 2]}", "expected `,` or `]` at line 1 column 50"},
      {"{\"version\":2 \"collections\":[],\"assets\":[]}", "expected `,` or `}` at line 1 column 14"},
      {"{\"version\" 2}", "expected `:` at line 1 column 12"},
      {"{\"version\":2,}", "trailing comma at line 1 column 14"},
      {"{\"version\":tru}", "expected ident at line 1 column 15"},
      {"{\"version\":01}", "invalid number at line 1 column 13"},
      {"{\"version\":1.}", "invalid number at line 1 column 14"},
      {"{\"version\":1e999}", "number out of range at line 1 column 16"},
      {"{2:1}", "key must be a string at line 1 column 2"},
      {"{\"version\":2,\"collections\":[{\"id\":\"\xC3\x28\"}]}", "invalid unicode code point at line 1 column 38"},
      {R"({"version":2,"collections":[{"id":"\ud800x"}]})", "unexpected end of hex escape at line 1 column 42"},
      {R"({"version":2,"collections":[{"id":"\udc00"}]})", "lone leading surrogate in hex escape at line 1 column 41"},
  };
  // Every refusal goes through error_of, so a case that unexpectedly parses shows "(read)" against
  // its expected message.
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

// The catalogue object is level 1, so nested(128) holds 127 arrays under "x". nested(129) fails at
// column 174, its last opening bracket.
TEST(ParseIndex, NestingDeeperThan128Fails) {
  const auto nested = [](int depth) {
    // The catalogue object is level 1; an unknown key holds the rest.
    return R"({"version":2,"collections":[],"assets":[],"x":)" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
  };
  EXPECT_TRUE(parse_index(nested(128)));
  EXPECT_EQ(error_of(nested(129)), "recursion limit exceeded at line 1 column 174");
}

TEST(ParseIndex, NonFiniteOrHugeNumbersStayNumbers) {
  // -1e-400 lies below the smallest double. It reads as negative zero rather than as an error, and
  // its sign is kept.
  auto index = parse_index(index_with_asset(R"("durationSeconds":-1e-400)"));
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(index->assets[0].duration_seconds, 0.0);
  EXPECT_TRUE(std::signbit(*index->assets[0].duration_seconds));
}

}  // namespace
}  // namespace zd::archive
