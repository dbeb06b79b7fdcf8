/*
 * Tests the phone metadata steps: the order and normalization of the claim search, the renaming of
 * the media with each fallback, and how apply_phone_metadata rewrites an asset stored in a
 * temporary archive.
 */
#include "phone_import/phone_meta.h"

#include <gtest/gtest.h>

#include "archive/index_file.h"
#include "base/testing/temp_dir.h"

namespace zd {
namespace {

using nlohmann::json;

// The normalized form, "0x" and 64 lowercase hex digits; mixing letters and digits lets an
// upper-case input show that only the letters change.
const std::string kHash = "0x" + std::string(32, 'a') + std::string(32, '7');
const std::string kOtherHash = "0x" + std::string(64, 'b');

TEST(PhoneAnchorClaim, TakesTheFirstTransactionHashFromProofThenFromTheMeta) {
  // Upper-case prefix and letters with spaces around them, expected to normalize to kHash.
  const std::string upper = "  0X" + std::string(32, 'A') + std::string(32, '7') + " ";
  // A claim under proof beats an outer one, and a hash without "0x" gains the prefix. In the
  // fourth case anchor_reference wins over polygon_tx because kClaimKeys lists it first. A doubled
  // prefix, 63 digits, a claim nested under media and metadata that is no object all give none.
  const std::pair<json, std::optional<std::string>> cases[] = {
      {json{{"proof", {{"tx_hash", kHash}}}, {"anchor", kOtherHash}}, kHash},
      {json{{"anchor", upper}}, kHash},
      {json{{"tx_hash", kHash.substr(2)}}, kHash},
      // Keys in their order, passing over texts that are no hash and values that are no text.
      {json{{"chain_tx_hash", 7}, {"anchor", "pending"}, {"polygon_tx", kOtherHash}, {"anchor_reference", kHash}},
       kHash},
      {json{{"proof", {{"chain_tx_hash", "0x12"}}}, {"anchorReference", kHash}}, kHash},
      {json{{"proof", kOtherHash}, {"tx_hash", kHash}}, kHash},
      {json{{"proof", {{"tx_hash", "0x0x" + std::string(64, 'a')}}}}, std::nullopt},
      {json{{"tx_hash", std::string(63, 'a')}}, std::nullopt},
      {json{{"media", {{"tx_hash", kHash}}}}, std::nullopt},
      {json::array({json{{"tx_hash", kHash}}}), std::nullopt},
      {json(kHash), std::nullopt},
  };
  for (const auto& [meta, claim] : cases) EXPECT_EQ(phone_anchor_claim(meta), claim) << meta.dump();
}

TEST(NameExtractedMedia, NamesTheMediaByThePhonesDownloadName) {
  testing::TempDir folder;
  const json inner_without_name = {{"title", "t"}};
  const json outer_with_media = {{"media", {{"filename", "from-outer.mov"}}}};
  // A non-text download_name, or an inner meta that is no object, falls back to the outer
  // filename. A backslash stays part of the name, and a wanted name of media.bin leaves the file
  // as it is.
  const std::tuple<json, json, std::string> cases[] = {
      {json::object(), {{"download_name", "holiday.jpg"}}, "holiday.jpg"},
      {outer_with_media, {{"download_name", "DCIM/100/IMG_1.HEIC"}}, "IMG_1.HEIC"},
      {outer_with_media, {{"download_name", 7}}, "from-outer.mov"},
      {outer_with_media, json::array({"download_name"}), "from-outer.mov"},
      {{{"media", {{"filename", "a/../b/c.wav"}}}}, inner_without_name, "c.wav"},
      {{{"media", "x.mov"}}, inner_without_name, "media.bin"},
      {json::object(), {{"download_name", ""}}, "media.bin"},
      {json::object(), {{"download_name", "up/.."}}, "media.bin"},
      {json::object(), {{"download_name", "."}}, "media.bin"},
      {json::object(), {{"download_name", "folder/"}}, "media.bin"},
      {json::object(), {{"download_name", std::string("a\0b.jpg", 7)}}, "media.bin"},
      {json::object(), {{"download_name", "back\\slash.jpg"}}, "back\\slash.jpg"},
      {json::object(), {{"download_name", "media.bin"}}, "media.bin"},
  };
  // Each case starts from a fresh folder holding only media.bin, so the listing shows the media
  // was renamed and not copied.
  for (const auto& [outer, inner, name] : cases) {
    std::filesystem::remove_all(folder / "work");
    std::filesystem::create_directory(folder / "work");
    testing::write_file(folder / "work" / "media.bin", "media");
    auto named = name_extracted_media(folder / "work" / "media.bin", outer, inner);
    ASSERT_TRUE(named) << named.error();
    EXPECT_EQ(*named, folder / "work" / name) << inner.dump();
    EXPECT_EQ(testing::list_folder(folder / "work"), std::vector<std::string>{name});
    EXPECT_EQ(testing::read_file(*named), "media");
  }
  // In a missing folder the rename fails and answers the system's text.
  EXPECT_EQ(name_extracted_media(folder / "gone" / "media.bin", json::object(), {{"download_name", "a.jpg"}}).error(),
            "No such file or directory (os error 2)");
}

class ApplyPhoneMetadata : public ::testing::Test {
 protected:
  // Seeds one asset under INDEX_LOCK with an old title, description and claim, so each call can
  // show them overwritten or cleared. It uses the first collection and archive of the loaded
  // index.
  void SetUp() override {
    std::lock_guard lock(archive::INDEX_LOCK);
    auto index = archive::load_index(root_.path());
    ASSERT_TRUE(index) << index.error();
    archive::Asset asset;
    asset.id = "asset-1";
    asset.collection_id = index->collections.front().id;
    asset.archive_id = index->archives.front().id;
    asset.filename = "clip.txt";
    asset.sha256 = std::string(64, 'c');
    asset.seal_status = "sealed-local";
    asset.title = "old title";
    asset.description = "old description";
    asset.phone_anchor_claim = kOtherHash;
    index->assets.push_back(asset);
    ASSERT_TRUE(archive::save_index(root_.path(), *index));
  }

  // Reads the asset back from disk, so comparing it with the answer shows the edit was saved.
  archive::Asset stored() {
    auto index = archive::snapshot_index(root_.path());
    return index->assets.front();
  }

  testing::TempDir root_;
};

TEST_F(ApplyPhoneMetadata, MarksTheAssetAsThePhonesWithClippedTexts) {
  // Two spaces, 78 t's, then more text: the expected title of just the 78 t's shows that text past
  // the limit is cut and the spaces are dropped.
  const std::string title = "  " + std::string(78, 't') + "  and more words past the eightieth character";
  // The 300 d's keep 280, and the upper-case claim is stored as kHash.
  auto applied = apply_phone_metadata(root_.path(), "asset-1", title, std::string(300, 'd'),
                                      "0X" + std::string(32, 'A') + std::string(32, '7'));
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_EQ(*applied, stored());
  EXPECT_EQ(applied->source, "dizudavizez");
  EXPECT_EQ(applied->title, std::string(78, 't'));
  EXPECT_EQ(applied->description, std::string(280, 'd'));
  EXPECT_EQ(applied->phone_anchor_claim, kHash);

  // Nothing given clears; a claim that is no hash is not kept.
  applied = apply_phone_metadata(root_.path(), "asset-1", std::nullopt, "   ", "pending");
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_EQ(*applied, stored());
  EXPECT_EQ(applied->title, std::nullopt);
  EXPECT_EQ(applied->description, std::nullopt);
  EXPECT_EQ(applied->phone_anchor_claim, std::nullopt);
  // The filename is not among the fields the call rewrites.
  EXPECT_EQ(applied->filename, "clip.txt");

  // An unknown id, a path-like id and an empty id all answer the same text.
  for (const char* id : {"asset-2", "../asset-1", ""}) {
    EXPECT_EQ(apply_phone_metadata(root_.path(), id, "t", "d", kHash).error(), "The package is not in this Archive.");
  }
}

}  // namespace
}  // namespace zd
