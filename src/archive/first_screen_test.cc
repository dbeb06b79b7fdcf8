#include "archive/first_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/record_writer.h"

namespace zd::archive {
namespace {

ArchiveIndex catalogue_of(std::size_t count, const std::function<std::string(std::size_t)>& sealed_at) {
  ArchiveIndex index;
  index.version = 2;
  index.collections.push_back(new_collection("c1", "Trips", std::nullopt));
  for (std::size_t i = 0; i < count; ++i) {
    Asset asset;
    asset.id = std::to_string(i);
    asset.collection_id = "c1";
    asset.sealed_at = sealed_at(i);
    index.assets.push_back(std::move(asset));
  }
  return index;
}

std::vector<std::string> ids_of(const nlohmann::json& answer) {
  std::vector<std::string> ids;
  for (const auto& asset : answer["assets"]) ids.push_back(asset["id"]);
  return ids;
}

TEST(FirstScreenTest, HoldsTheNewestAssetsWithTiesInCatalogueOrderAndTheWholeShelves) {
  // The newest 200 sit at the catalogue's end, as after a restore; the other 1,800 share one time, so the part
  // ends inside that tie, where catalogue order decides, as in the page's stable sort.
  const ArchiveIndex index = catalogue_of(2000, [](std::size_t i) {
    return i >= 1800 ? "2026-03-01T00:00:00.000Z" : "2026-02-01T00:00:00.000Z";
  });
  const auto part = first_screen_answer(index);
  ASSERT_TRUE(part);
  const nlohmann::json answer = nlohmann::json::parse(*part);
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < 300; ++i) expected.push_back(std::to_string(i));
  for (std::size_t i = 1800; i < 2000; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(ids_of(answer), expected);

  ArchiveIndex shelves = index;
  shelves.assets.clear();
  nlohmann::json part_shelves = answer;
  part_shelves["assets"] = nlohmann::json::array();
  EXPECT_EQ(part_shelves, nlohmann::json::parse(answer_json(shelves)));
  // Each record as the whole answer writes it.
  EXPECT_EQ(answer["assets"][0].dump(), nlohmann::json::parse(answer_json(index.assets[0])).dump());
}

TEST(FirstScreenTest, ASmallCatalogueHasNoFirstPart) {
  EXPECT_FALSE(first_screen_answer(catalogue_of(kFirstPartFromAssets - 1, [](std::size_t) { return "t"; })));
  EXPECT_TRUE(first_screen_answer(catalogue_of(kFirstPartFromAssets, [](std::size_t) { return "t"; })));
}

}  // namespace
}  // namespace zd::archive
