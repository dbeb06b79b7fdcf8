/*
 * Tests the record writer: the exact pretty file layout and the compact answer layout, the
 * duration text, round trips through parse_index, long lists, the answer that uses up its
 * catalogue, and new_collection. sample_asset and sample_index fill records with edge values, such
 * as a filename with quotes, the largest u64 byte size and an empty title. These make escaping and
 * number output visible in the expected texts.
 */
#include "archive/record_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "archive/record_reader.h"

namespace zd::archive {
namespace {

Asset sample_asset() {
  Asset asset;
  asset.id = "a1";
  asset.collection_id = "c1";
  asset.filename = "clip \"1\".mov";
  // The largest u64, which must be written as all twenty digits rather than as a float.
  asset.byte_size = std::numeric_limits<std::uint64_t>::max();
  asset.media_kind = "video";
  asset.mime_type = "video/quicktime";
  asset.sha256 = "ab";
  asset.sealed_at = "s";
  asset.seal_status = "sealed-local";
  asset.duration_seconds = 12.5;
  asset.title = "";
  asset.last_scan = LastScan{"t", "match"};
  return asset;
}

ArchiveIndex sample_index() {
  ArchiveIndex index;
  index.version = 2;
  Library library;
  library.id = "l1";
  library.name = "Home";
  library.fields = {{"k", "v"}};
  library.created_at = "t";
  library.sort_order = -3;
  index.libraries.push_back(library);
  Collection collection;
  collection.id = "c1";
  collection.name = "C";
  collection.created_at = "t";
  collection.library_id = "l1";
  index.collections.push_back(collection);
  index.assets.push_back(sample_asset());
  return index;
}

// Shows the file layout: two-space indent, ": " after each key, and no trailing line break.
// anchorReference and thumbnailDataUrl are written as null and the empty archive list as []. The
// asset's unset width and the collection's unset description and accent are left out.
TEST(RecordWriter, FileLayoutIsPrettyWithTwoSpacesAndNoFinalLineBreak) {
  EXPECT_EQ(serialize_index(sample_index()), R"({
  "version": 2,
  "libraries": [
    {
      "id": "l1",
      "name": "Home",
      "accent": "#00D26A",
      "fields": [
        {
          "key": "k",
          "value": "v"
        }
      ],
      "createdAt": "t",
      "sortOrder": -3
    }
  ],
  "collections": [
    {
      "id": "c1",
      "name": "C",
      "createdAt": "t",
      "libraryId": "l1"
    }
  ],
  "archives": [],
  "assets": [
    {
      "id": "a1",
      "collectionId": "c1",
      "archiveId": "",
      "filename": "clip \"1\".mov",
      "byteSize": 18446744073709551615,
      "mediaKind": "video",
      "mimeType": "video/quicktime",
      "sha256": "ab",
      "sealedAt": "s",
      "sealStatus": "sealed-local",
      "anchorReference": null,
      "durationSeconds": 12.5,
      "thumbnailDataUrl": null,
      "title": "",
      "lastScan": {
        "checkedAt": "t",
        "status": "match"
      }
    }
  ]
})");
}

// The same record with no white space. The archive's defaults sortOrder 0 and storageWritable true
// are written, and an empty catalogue writes all four lists as [].
TEST(RecordWriter, AnswerLayoutIsTheSameRecordWithoutWhiteSpace) {
  EXPECT_EQ(answer_json(sample_asset()),
            R"({"id":"a1","collectionId":"c1","archiveId":"","filename":"clip \"1\".mov",)"
            R"("byteSize":18446744073709551615,"mediaKind":"video","mimeType":"video/quicktime","sha256":"ab",)"
            R"("sealedAt":"s","sealStatus":"sealed-local","anchorReference":null,"durationSeconds":12.5,)"
            R"("thumbnailDataUrl":null,"title":"","lastScan":{"checkedAt":"t","status":"match"}})");

  Archive archive;
  archive.id = "r";
  archive.name = "R";
  archive.collection_id = "c";
  archive.created_at = "t";
  archive.storage_path = "/media/u/Disk";
  archive.drive_online = false;
  EXPECT_EQ(answer_json(archive),
            R"({"id":"r","name":"R","collectionId":"c","createdAt":"t","sortOrder":0,)"
            R"("storagePath":"/media/u/Disk","driveOnline":false,"storageWritable":true})");

  const Asset assets[] = {sample_asset(), sample_asset()};
  EXPECT_EQ(answer_json(assets), "[" + answer_json(assets[0]) + "," + answer_json(assets[1]) + "]");
  EXPECT_EQ(answer_json(std::span<const Asset>()), "[]");
  EXPECT_EQ(answer_json(ArchiveIndex{}), R"({"version":0,"libraries":[],"collections":[],"archives":[],"assets":[]})");
}

// Whole values keep a trailing .0, and 1/3 gives its 16 digits. NaN and both infinities become
// null, since JSON has no text for them.
TEST(RecordWriter, DurationIsShortestDecimalOrNullWhenNotFinite) {
  const struct {
    double seconds;
    std::string_view text;
  } cases[] = {
      {3.0, R"({"durationSeconds":3.0})"},
      {0.1, R"({"durationSeconds":0.1})"},
      {1.0 / 3, R"({"durationSeconds":0.3333333333333333})"},
      {std::nan(""), R"({"durationSeconds":null})"},
      {std::numeric_limits<double>::infinity(), R"({"durationSeconds":null})"},
      {-std::numeric_limits<double>::infinity(), R"({"durationSeconds":null})"},
  };
  for (const auto& c : cases) {
    json::JsonWriter writer;
    writer.begin_object();
    write_duration_seconds(writer, c.seconds);
    writer.end_object();
    EXPECT_EQ(writer.text(), c.text);
  }
}

// Hard values that must survive both layouts: control and non-ASCII characters in a name, an empty
// field pair, the smallest i32, the largest u32, the smallest subnormal double 5e-324, and a NaN
// duration.
TEST(RecordWriter, ReadingBackGivesTheSameCatalogue) {
  ArchiveIndex index = sample_index();
  Archive archive;
  archive.id = "r";
  archive.name = "R\n\x01\xC3\xA9/";
  archive.collection_id = "c1";
  archive.fields = {{"", ""}, {"k", "v"}};
  archive.created_at = "t";
  archive.sort_order = -2147483648;
  archive.storage_writable = false;
  index.archives.push_back(archive);
  index.assets[0].width = 4294967295u;
  index.assets[0].anchor_reference = "0x00";
  index.assets[0].duration_seconds = 5e-324;
  index.assets.push_back(sample_asset());
  index.assets[1].duration_seconds = std::nan("");

  auto pretty = parse_index(serialize_index(index));
  auto compact = parse_index(answer_json(index));
  ASSERT_TRUE(pretty) << pretty.error();
  ASSERT_TRUE(compact) << compact.error();
  index.assets[1].duration_seconds.reset();  // a non-finite duration reads back as absent
  EXPECT_EQ(answer_json(*pretty), answer_json(index));
  EXPECT_EQ(*pretty, index);
  EXPECT_EQ(*compact, index);
}

// Lists are sized by the bytes their first elements took: a long list at the end of the text, and one before it
// that the guess must not take for as long, read back whole and in order, whatever their elements' lengths.
TEST(RecordWriter, LongListsReadBackWhole) {
  // Forty collections come before 3000 assets whose titles vary in length after the first 2000, so
  // later elements differ in size from the first ones. The capacity bound checks that the reader
  // does not size the collection list from the longer asset list.
  ArchiveIndex index = sample_index();
  for (int i = 0; i < 40; ++i) index.collections.push_back(new_collection("c" + std::to_string(i), "C", std::nullopt));
  for (int i = 0; i < 3000; ++i) {
    Asset asset = sample_asset();
    asset.id = "a" + std::to_string(i);
    if (i > 2000) asset.title = std::string(static_cast<std::size_t>(i % 7) * 100, 'x');
    index.assets.push_back(asset);
  }
  auto read = parse_index(serialize_index(index));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, index);
  EXPECT_LT(read->collections.capacity(), std::size_t{2048});
}

// A listing's answer lets go of each asset as it is written; the text is the same, across several steps of memory
// given back.
TEST(RecordWriter, AnAnswerThatUsesUpTheCatalogueIsTheSameText) {
  // 5000 assets with 2000-character titles make an answer of about ten megabytes, so the 4 MiB
  // give-back step in answer_json(ArchiveIndex&&) runs more than once.
  ArchiveIndex index = sample_index();
  for (int i = 0; i < 5000; ++i) {
    Asset asset = sample_asset();
    asset.id = "a" + std::to_string(i);
    asset.title = std::string(2000, static_cast<char>('a' + i % 26));
    index.assets.push_back(asset);
  }
  // A copy is used up so that `index` stays whole and can produce the expected text.
  ArchiveIndex used_up = index;
  EXPECT_EQ(answer_json(std::move(used_up)), answer_json(index));
}

// Unknown keys at any level are dropped on reading, and the collection's empty fields list is left
// out on writing.
TEST(RecordWriter, UnknownKeysAreGoneAfterTheNextSave) {
  auto index = parse_index(
      R"({"version":2,"extra":1,"collections":[{"id":"c","name":"C","createdAt":"t","colour":"red","fields":[]}],"assets":[]})");
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(answer_json(*index),
            R"({"version":2,"libraries":[],"collections":[{"id":"c","name":"C","createdAt":"t"}],"archives":[],"assets":[]})");
}

// A new collection carries only its id, name and optional library. created_at is checked only by
// its length, which must match the timestamp form used elsewhere in these records.
TEST(NewCollection, HasOnlyWhatItWasGivenAndTheTime) {
  const Collection collection = new_collection("c", "Trips", std::nullopt);
  EXPECT_EQ(collection.id, "c");
  EXPECT_EQ(collection.name, "Trips");
  EXPECT_FALSE(collection.library_id);
  EXPECT_FALSE(collection.description);
  EXPECT_FALSE(collection.accent);
  EXPECT_TRUE(collection.fields.empty());
  EXPECT_EQ(collection.created_at.size(), std::string_view("2026-01-01T00:00:00.000Z").size());
  EXPECT_EQ(new_collection("c", "Trips", "l").library_id, "l");
}

}  // namespace
}  // namespace zd::archive
