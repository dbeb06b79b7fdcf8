#include "archive/stored_thumbnails.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/catalogue_upkeep.h"
#include "archive/index_file.h"
#include "archive/index_repairs.h"
#include "archive/listing_upkeep.h"
#include "archive/record_reader.h"
#include "archive/record_writer.h"
#include "base/testing/temp_dir.h"
#include "thumbnail_store/thumbnail_data_url.h"
#include "thumbnail_store/thumbnail_store.h"

namespace zd::archive {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::vector<std::uint8_t> jpeg_of(std::string_view text) {
  const std::string bytes = "\xFF\xD8" + std::string(text);
  return {bytes.begin(), bytes.end()};
}

Asset asset_with(const ArchiveIndex& index, std::string id, std::optional<std::string> data_url) {
  Asset asset;
  asset.id = std::move(id);
  asset.collection_id = index.collections[0].id;
  asset.archive_id = index.archives[0].id;
  asset.filename = asset.id + ".jpg";
  if (data_url) asset.thumbnail_data_url = SharedText(std::move(*data_url));
  return asset;
}

// A catalogue as the program wrote it before the thumbnail store: every thumbnail inline.
ArchiveIndex inline_catalogue() {
  ArchiveIndex index = default_catalogue();
  index.assets = {asset_with(index, "photo", jpeg_data_url(jpeg_of("photo"))),
                  asset_with(index, "drawing", "data:image/png;base64,iVBORw0KGgo="),
                  asset_with(index, "clip", std::nullopt)};
  return index;
}

// The catalogue after the upkeep of the start, which moves an older catalogue's thumbnails into the store.
ArchiveIndex load_kept_up(const fs::path& root) {
  EXPECT_TRUE(keep_up_catalogue(root));
  std::lock_guard lock(INDEX_LOCK);
  return load_index(root).value();
}

std::string outward_text(const ArchiveIndex& index, const fs::path& root) {
  std::string text;
  serialize_outward_index_into(index, root, index.archives, [&](std::string_view piece) { text.append(piece); });
  return text;
}

// index.json names the stored thumbnail's version, the pages get its address, and a record leaving the program
// carries the very data URL it had before the store; a data URL the store does not take stays as it is.
TEST(StoredThumbnails, AnOlderCatalogueMovesIntoTheStoreAndEachReaderGetsItsForm) {
  TempDir dir;
  const std::string before = serialize_index(inline_catalogue());
  write_file(dir / "index.json", before);

  const ArchiveIndex index = load_kept_up(dir.path());
  const std::string version = thumbnail_version(jpeg_of("photo"));
  EXPECT_EQ(index.assets[0].stored_thumbnail, version);
  EXPECT_EQ(index.assets[0].thumbnail_data_url, std::nullopt);
  EXPECT_EQ(read_stored_thumbnail(dir.path(), "photo", version), jpeg_of("photo"));
  EXPECT_EQ(testing::list_folder(dir / "thumbnails"), std::vector<std::string>{"photo.jpg"});

  const std::string saved = read_file(dir / "index.json");
  EXPECT_EQ(saved, serialize_index(index));
  EXPECT_NE(saved.find(R"("thumbnailDataUrl": null,)"), std::string::npos);
  EXPECT_NE(saved.find(R"("storedThumbnail": ")" + version + "\""), std::string::npos);
  EXPECT_EQ(saved.find("data:image/jpeg"), std::string::npos);

  const std::string answer = answer_json(index);
  EXPECT_NE(answer.find(R"("thumbnailDataUrl":"thumbnail://localhost/photo?v=)" + version + "\""), std::string::npos);
  EXPECT_NE(answer.find(R"("thumbnailDataUrl":"data:image/png;base64,iVBORw0KGgo=")"), std::string::npos);
  EXPECT_EQ(answer.find("storedThumbnail"), std::string::npos);

  EXPECT_EQ(outward_text(index, dir.path()), before);
  // A second load finds nothing to move and writes nothing.
  EXPECT_EQ(load_kept_up(dir.path()), index);
  EXPECT_EQ(read_file(dir / "index.json"), saved);
}

// A stored file that is not the version the catalogue names is no picture of that asset: a record leaving the
// program carries no thumbnail rather than another one.
TEST(StoredThumbnails, AFileOfAnotherVersionIsNeverPassedOn) {
  TempDir dir;
  write_file(dir / "index.json", serialize_index(inline_catalogue()));
  const ArchiveIndex index = load_kept_up(dir.path());
  write_file(dir / "thumbnails" / "photo.jpg", "\xFF\xD8 someone else's picture");

  const auto record = parse_index(outward_text(index, dir.path()));
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->assets[0].thumbnail_data_url, std::nullopt);
  EXPECT_EQ(record->assets[0].stored_thumbnail, std::nullopt);
}

// Where the store cannot be written, the thumbnails stay inline: the catalogue is as it was, and still works.
TEST(StoredThumbnails, AStoreThatCannotBeWrittenKeepsThemInline) {
  TempDir dir;
  const std::string before = serialize_index(inline_catalogue());
  write_file(dir / "index.json", before);
  write_file(dir / "thumbnails", "a file where the folder would be");

  ArchiveIndex index = load_kept_up(dir.path());
  EXPECT_EQ(read_file(dir / "index.json"), before);
  EXPECT_EQ(index.assets[0].thumbnail_data_url, SharedText(jpeg_data_url(jpeg_of("photo"))));
  EXPECT_EQ(index.assets[0].stored_thumbnail, std::nullopt);
  EXPECT_NE(answer_json(index).find(jpeg_data_url(jpeg_of("photo"))), std::string::npos);
  {
    std::lock_guard lock(INDEX_LOCK);
    ASSERT_TRUE(save_index(dir.path(), index));
  }
  EXPECT_EQ(read_file(dir / "index.json"), before);
}

// A new thumbnail for an asset whose thumbnail is stored (a refreshed poster) replaces the file and the version, so
// that the pages fetch it under a new address.
TEST(StoredThumbnails, ANewThumbnailReplacesTheStoredOne) {
  TempDir dir;
  write_file(dir / "index.json", serialize_index(inline_catalogue()));
  ArchiveIndex index = load_kept_up(dir.path());
  const std::string old_version = *index.assets[0].stored_thumbnail;

  index.assets[0].thumbnail_data_url = SharedText(jpeg_data_url(jpeg_of("poster")));
  {
    std::lock_guard lock(INDEX_LOCK);
    ASSERT_TRUE(save_index(dir.path(), index));
  }
  const std::string version = thumbnail_version(jpeg_of("poster"));
  EXPECT_NE(version, old_version);
  EXPECT_EQ(index.assets[0].stored_thumbnail, version);
  EXPECT_EQ(load_kept_up(dir.path()).assets[0].stored_thumbnail, version);
  EXPECT_EQ(read_stored_thumbnail(dir.path(), "photo", version), jpeg_of("poster"));
}

// Outside records name no stored thumbnail of their own: only this program's catalogue carries storedThumbnail, and
// the array form other writers use never has it.
TEST(StoredThumbnails, OnlyTheCatalogueCarriesTheVersion) {
  ArchiveIndex index = inline_catalogue();
  index.assets[0].stored_thumbnail = "0123456789abcdef";
  index.assets[0].thumbnail_data_url.reset();
  EXPECT_EQ(parse_index(serialize_index(index))->assets[0].stored_thumbnail, "0123456789abcdef");
  EXPECT_EQ(answer_json(index.assets[0]).find("storedThumbnail"), std::string::npos);
  const auto short_array = parse_index(
      R"([2,[],[],[],[["a1","c1","","a.jpg",1,"image","image/jpeg","ab","s","sealed-local",null,null,null,)"
      R"(null,null,null,null,null,null,null,null,null,null,null,"0123456789abcdef"]]])");
  ASSERT_FALSE(short_array);
  EXPECT_TRUE(short_array.error().starts_with("trailing characters")) << short_array.error();
}

// A sealed package keeps its own thumbnail.jpg: a record leaving the program takes the picture from there when the
// store's file is missing or torn, and carries none where the package has no copy of the version named either.
TEST(StoredThumbnails, ARecordLeavingTheProgramTakesThePackagesOwnThumbnailWhenTheStoresIsUnusable) {
  const std::string photo_url = jpeg_data_url(jpeg_of("photo"));
  struct Case {
    const char* name;
    std::optional<std::string> store_file;    // none: missing
    std::optional<std::string> package_file;  // none: missing
    bool carried;
  };
  const std::string photo(reinterpret_cast<const char*>(jpeg_of("photo").data()), jpeg_of("photo").size());
  const Case cases[] = {
      {"store file missing", std::nullopt, photo, true},
      {"store file torn", photo.substr(0, 3), photo, true},
      {"both missing", std::nullopt, std::nullopt, false},
      {"package copy of another version", std::nullopt, "\xFF\xD8 another picture", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir / "index.json", serialize_index(inline_catalogue()));
    const ArchiveIndex index = load_kept_up(dir.path());
    fs::remove(dir / "thumbnails" / "photo.jpg");
    if (c.store_file) write_file(dir / "thumbnails" / "photo.jpg", *c.store_file);
    if (c.package_file) write_file(dir / "assets" / "photo" / "thumbnail.jpg", *c.package_file);

    const auto record = parse_index(outward_text(index, dir.path()));
    ASSERT_TRUE(record) << c.name << ": " << record.error();
    EXPECT_EQ(record->assets[0].thumbnail_data_url, c.carried ? std::optional(SharedText(photo_url)) : std::nullopt)
        << c.name;
    EXPECT_EQ(record->assets[2].thumbnail_data_url, std::nullopt) << c.name;
  }
}

// The listing puts a missing store file back from the package's own copy of the version named; a file that is there
// is left to the readers' version check, and a copy of another version is no replacement.
TEST(StoredThumbnails, TheListingPutsAMissingStoreFileBackFromThePackage) {
  TempDir dir;
  write_file(dir / "index.json", serialize_index(inline_catalogue()));
  ArchiveIndex index = load_kept_up(dir.path());
  const std::string version = *index.assets[0].stored_thumbnail;
  const fs::path package_copy = dir / "assets" / "photo" / "thumbnail.jpg";

  fs::remove(dir / "thumbnails" / "photo.jpg");
  write_file(package_copy, "\xFF\xD8 another picture");
  restore_missing_thumbnails(dir.path(), index);
  EXPECT_FALSE(fs::exists(dir / "thumbnails" / "photo.jpg"));

  const std::vector<std::uint8_t> photo = jpeg_of("photo");
  write_file(package_copy, std::string(photo.begin(), photo.end()));
  restore_missing_thumbnails(dir.path(), index);
  EXPECT_EQ(read_stored_thumbnail(dir.path(), "photo", version), photo);

  write_file(dir / "thumbnails" / "photo.jpg", "torn");
  restore_missing_thumbnails(dir.path(), index);
  EXPECT_EQ(read_file(dir / "thumbnails" / "photo.jpg"), "torn");
}

}  // namespace
}  // namespace zd::archive
