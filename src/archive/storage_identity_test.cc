#include "archive/storage_identity.h"

#include <gtest/gtest.h>

namespace zd::archive {
namespace {

// A damaged file is looked through in pieces: wherever a piece ends, the ids found are those of the whole text.
TEST(IdentitySalvage, FindsTheSameIdsWhereverAPieceEnds) {
  const std::string long_string(80, 'x');
  const std::vector<std::string> texts{
      R"({"archives": ["r1", "r9"], "locations": ["loc-1"]})",
      R"({"archives": ["r1", ")" + long_string + R"(", "r2"], ")" + long_string + R"(": ["no"], "archives": ["r3"]})",
      R"({"drive": {"uuid": "u1"}, "archives": ["r1"], "locations": ["loc-1", "loc-2")",
      R"(["r0" , "r1"] "locations" : "loc-1" "r2")",
  };
  for (const std::string& text : texts) {
    const StorageIdentity whole = salvage_storage_identity(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      IdentitySalvage salvage;
      salvage.feed(std::string_view(text).substr(0, cut));
      salvage.feed(std::string_view(text).substr(cut));
      EXPECT_EQ(std::move(salvage).finish(), whole) << text << " cut at " << cut;
    }
  }
  EXPECT_EQ(salvage_storage_identity(texts[1]).archives, (std::vector<std::string>{"r1", "r2", "r3"}));
  EXPECT_EQ(salvage_storage_identity(texts[2]),
            (StorageIdentity{.archives = {"r1"}, .locations = {"loc-1", "loc-2"}}));
  EXPECT_EQ(salvage_storage_identity(texts[3]), (StorageIdentity{.archives = {"r0", "r1"}, .locations = {"loc-1", "r2"}}));
}

}  // namespace
}  // namespace zd::archive
