#include "thumbnail_store/thumbnail_store.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/file_stamp.h"
#include "base/testing/settled_stamp.h"
#include "base/testing/temp_dir.h"
#include "thumbnail_store/store_knowledge.h"
#include "thumbnail_store/thumbnail_data_url.h"

namespace zd {
namespace {

using testing::list_folder;
using testing::TempDir;

const std::vector<std::uint8_t> kJpeg{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0xFF, 0xD9};

TEST(ThumbnailStore, WritesReadsReplacesAndRemovesOneAssetsThumbnail) {
  TempDir root;
  const auto version = write_stored_thumbnail(root.path(), "asset-1", kJpeg);
  ASSERT_TRUE(version) << version.error();
  EXPECT_EQ(*stored_thumbnail_path(root.path(), "asset-1"), root / "thumbnails" / "asset-1.jpg");
  EXPECT_EQ(read_stored_thumbnail(root.path(), "asset-1", *version), kJpeg);

  // A new picture gets a new version, the same picture the same one; nothing but the files is left in the folder.
  const std::vector<std::uint8_t> poster{0xFF, 0xD8, 0x01, 0xFF, 0xD9};
  const auto replaced = write_stored_thumbnail(root.path(), "asset-1", poster, ThumbnailFlush::kByCaller);
  ASSERT_TRUE(replaced);
  EXPECT_NE(*replaced, *version);
  EXPECT_EQ(*replaced, thumbnail_version(poster));
  EXPECT_EQ(read_stored_thumbnail(root.path(), "asset-1", *replaced), poster);
  EXPECT_EQ(list_folder(root / "thumbnails"), std::vector<std::string>{"asset-1.jpg"});

  EXPECT_TRUE(remove_stored_thumbnail(root.path(), "asset-1"));
  EXPECT_TRUE(remove_stored_thumbnail(root.path(), "asset-1"));
  EXPECT_FALSE(read_stored_thumbnail(root.path(), "asset-1", *replaced));
}

// A file whose bytes are not the version asked for (a replacement whose catalogue was never saved, a foreign file)
// is no thumbnail of that asset: reading it by the older version fails instead of showing the other picture.
TEST(ThumbnailStore, ReadRefusesBytesOfAnotherVersion) {
  TempDir root;
  const auto version = write_stored_thumbnail(root.path(), "asset-1", kJpeg);
  ASSERT_TRUE(version);
  ASSERT_TRUE(write_stored_thumbnail(root.path(), "asset-1", std::vector<std::uint8_t>{0xFF, 0xD8, 0x02}));
  EXPECT_EQ(read_stored_thumbnail(root.path(), "asset-1", *version).error(), kThumbnailNotStoredText);
  EXPECT_EQ(read_stored_thumbnail(root.path(), "asset-1", "").error(), kThumbnailNotStoredText);
}

TEST(ThumbnailStore, RefusesIdsThatCouldLeaveTheFolder) {
  TempDir root;
  const std::initializer_list<std::string_view> ids{"", "..", "../index", "a/b", "a.jpg", {"a\0b", 3}};
  for (const std::string_view id : ids) {
    EXPECT_EQ(stored_thumbnail_path(root.path(), id).error(), kThumbnailNotStoredText) << id;
    EXPECT_FALSE(write_stored_thumbnail(root.path(), id, kJpeg)) << id;
    EXPECT_FALSE(read_stored_thumbnail(root.path(), id, thumbnail_version(kJpeg))) << id;
    EXPECT_FALSE(remove_stored_thumbnail(root.path(), id)) << id;
  }
  EXPECT_FALSE(std::filesystem::exists(root / "thumbnails"));
}

TEST(ThumbnailStore, ReadRefusesALinkInThePlaceOfAThumbnail) {
  TempDir root;
  testing::write_file(root / "secret", std::string(kJpeg.begin(), kJpeg.end()));
  std::filesystem::create_directories(root / "thumbnails");
  std::filesystem::create_symlink(root / "secret", root / "thumbnails" / "a.jpg");
  EXPECT_FALSE(read_stored_thumbnail(root.path(), "a", thumbnail_version(kJpeg)));
}

// A link in the place of the store leads to a folder the program never made (a user's pictures): nothing in it is
// read, written over or removed, not even what looks like a cut-off write of the store's own.
TEST(ThumbnailStore, ALinkInThePlaceOfTheStoreIsNeverWrittenOrRemovedThrough) {
  TempDir root;
  TempDir pictures;
  const std::string mine(kJpeg.begin(), kJpeg.end());
  const std::string cut_off = ".IMG_0003.jpg.01234567-89ab-4cde-8f01-23456789abcd.tmp";
  for (const std::string& name : {std::string("IMG_0001.jpg"), std::string("IMG_0002.jpg"), cut_off}) {
    testing::write_file(pictures / name, mine);
  }
  std::filesystem::create_symlink(pictures.path(), root / "thumbnails");

  EXPECT_EQ(write_stored_thumbnail(root.path(), "IMG_0001", std::vector<std::uint8_t>{0xFF, 0xD8, 0x03}).error(),
            "Not a directory (os error 20)");
  EXPECT_FALSE(write_stored_thumbnail(root.path(), "IMG_0004", kJpeg, ThumbnailFlush::kByCaller));
  EXPECT_FALSE(read_stored_thumbnail(root.path(), "IMG_0002", thumbnail_version(kJpeg)));
  EXPECT_FALSE(remove_stored_thumbnail(root.path(), "IMG_0002"));
  EXPECT_FALSE(flush_stored_thumbnails(root.path()));
  EXPECT_FALSE(stored_thumbnail_ids(root.path()));
  remove_interrupted_thumbnail_writes(root.path());

  EXPECT_EQ(list_folder(pictures.path()), (std::vector<std::string>{cut_off, "IMG_0001.jpg", "IMG_0002.jpg"}));
  for (const std::string name : {"IMG_0001.jpg", "IMG_0002.jpg"}) EXPECT_EQ(testing::read_file(pictures / name), mine);
  EXPECT_TRUE(std::filesystem::is_symlink(root / "thumbnails"));
}

// The store's own cut-off writes go at start; a finished thumbnail and other files stay.
TEST(ThumbnailStore, RemovesOnlyItsOwnCutOffWrites) {
  TempDir root;
  const auto version = write_stored_thumbnail(root.path(), "a", kJpeg);
  ASSERT_TRUE(version);
  const std::string uuid = "01234567-89ab-4cde-8f01-23456789abcd";
  testing::write_file(root / "thumbnails" / (".b.jpg." + uuid + ".tmp"), "cut");
  testing::write_file(root / "thumbnails" / (".notes.txt." + uuid + ".tmp"), "other");
  remove_interrupted_thumbnail_writes(root.path());
  EXPECT_EQ(list_folder(root / "thumbnails"), (std::vector<std::string>{".notes.txt." + uuid + ".tmp", "a.jpg"}));
  EXPECT_EQ(read_stored_thumbnail(root.path(), "a", *version), kJpeg);
}

// Which of `ids` the store holds, as stored_thumbnail_ids answers.
std::vector<std::string> stored_of(const std::filesystem::path& root, std::initializer_list<const char*> ids) {
  const auto stored = stored_thumbnail_ids(root);
  EXPECT_TRUE(stored.has_value());
  std::vector<std::string> found;
  for (const char* id : ids) {
    if (stored && stored->contains(id)) found.emplace_back(id);
  }
  return found;
}

using Ids = std::vector<std::string>;

// The ids are those of finished thumbnail files: a cut-off write or another file names no asset. What the process
// keeps of them follows its own writes and removals, and any change made from outside.
TEST(ThumbnailStore, KnowsTheIdsOfItsThumbnailFiles) {
  TempDir root;
  EXPECT_EQ(stored_of(root.path(), {"a"}), Ids{});
  for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(write_stored_thumbnail(root.path(), id, kJpeg));
  testing::write_file(root / "thumbnails" / ".d.jpg.01234567-89ab-4cde-8f01-23456789abcd.tmp", "cut");
  testing::write_file(root / "thumbnails" / "notes.txt", "other");
  testing::wait_until_settled(root / "thumbnails");
  EXPECT_EQ(stored_of(root.path(), {"a", "b", "c", "d", "notes.txt", "notes"}), (Ids{"a", "b", "c"}));

  std::filesystem::remove(root / "thumbnails" / "b.jpg");
  testing::write_file(root / "thumbnails" / "e.jpg", "put there by hand");
  EXPECT_EQ(stored_of(root.path(), {"a", "b", "c", "e"}), (Ids{"a", "c", "e"}));
  ASSERT_TRUE(write_stored_thumbnail(root.path(), "f", kJpeg));
  ASSERT_TRUE(remove_stored_thumbnail(root.path(), "a"));
  EXPECT_EQ(stored_of(root.path(), {"a", "c", "e", "f"}), (Ids{"c", "e", "f"}));
  EXPECT_TRUE(stored_thumbnail_missing(root.path(), "a"));
  EXPECT_FALSE(stored_thumbnail_missing(root.path(), "c"));
}

// A stamp as of `seconds`: long past, or far ahead of the clock.
FileStamp stamp_at(std::int64_t seconds, off_t size = 4096) {
  return FileStamp{.device = 1, .inode = 2, .size = size, .modified = {seconds, 0}, .changed = {seconds, 0}};
}

IdSet ids_of(std::initializer_list<const char*> ids) {
  IdSet set;
  for (const char* id : ids) set.add(id);
  set.finish();
  return set;
}

// What the process keeps serves only the same root with the folder stamped as it was, and only once a later change
// is sure to move that stamp; its own changes keep it while nothing else changed the folder meanwhile.
TEST(ThumbnailStoreKnowledge, ServesOnlyAFolderStampedAsItWas) {
  const std::filesystem::path root = "/archive";
  const FileStamp listed = stamp_at(1000);
  learn_stored_ids(root, listed, ids_of({"a", "b"}));
  ASSERT_TRUE(known_stored_ids(root, listed));
  EXPECT_TRUE(known_stored_ids(root, listed)->contains("b"));
  EXPECT_FALSE(known_stored_ids("/other", listed));
  EXPECT_FALSE(known_stored_ids(root, stamp_at(1001)));

  // The program's own write and removal, each from the stamp known before it.
  const FileStamp written = stamp_at(1001, 8192);
  learn_own_change(root, listed, written, "c", true);
  learn_own_change(root, written, stamp_at(1002), "a", false);
  const auto known = known_stored_ids(root, stamp_at(1002));
  ASSERT_TRUE(known);
  EXPECT_EQ(known->size(), 2u);
  EXPECT_TRUE(known->contains("c"));
  EXPECT_FALSE(known->contains("a"));
  // A file found gone.
  learn_missing(root, "b");
  EXPECT_FALSE(known_stored_ids(root, stamp_at(1002))->contains("b"));
  EXPECT_TRUE(known->contains("b")) << "a listing reading the ids before keeps what it read";

  // A change that began from another stamp (another of its writes beside it, or a change from outside): forgotten.
  learn_own_change(root, stamp_at(1001), stamp_at(1003), "d", true);
  EXPECT_FALSE(known_stored_ids(root, stamp_at(1003)));
  EXPECT_FALSE(known_stored_ids(root, stamp_at(1002)));

  // A listing of a folder changed in this very tick of the clock is not kept: another change in it could leave the
  // same stamp.
  const FileStamp ahead = stamp_at(std::numeric_limits<std::int32_t>::max());
  learn_stored_ids(root, ahead, ids_of({"a"}));
  EXPECT_FALSE(known_stored_ids(root, ahead));
  learn_stored_ids(root, listed, ids_of({"a"}));
  forget_stored_ids(root);
  EXPECT_FALSE(known_stored_ids(root, listed));
}

TEST(ThumbnailStore, AddressCarriesIdAndVersion) {
  EXPECT_EQ(thumbnail_address("asset-1", "0123abcd"), "thumbnail://localhost/asset-1?v=0123abcd");
}

// Only a data URL that the JPEG's own data URL spells to the byte gives its JPEG: a stored thumbnail must give back
// the very text it replaced.
TEST(ThumbnailDataUrl, GivesTheJpegOnlyOfItsOwnSpelling) {
  const std::string url = jpeg_data_url(kJpeg);
  EXPECT_EQ(url, "data:image/jpeg;base64,/9j/4AAQ/9k=");
  EXPECT_EQ(jpeg_of_data_url(url), kJpeg);
  for (const std::string_view other :
       {"data:image/png;base64,/9j/4AAQ/9k=", "data:image/jpeg;base64,/9j/4AAQ/9k", "data:image/jpeg;base64,/9j/4AAQ/9l=",
        "data:image/jpeg;base64,/9j/\n4AAQ/9k=", "data:image/jpeg,/9j/4AAQ/9k="}) {
    EXPECT_EQ(jpeg_of_data_url(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace zd
