#include "util/id_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace zd {
namespace {

constexpr const char* kUuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Ids that look like the program's but are not its spelling must stay apart from it.
TEST(IdSet, TellsEverySpellingApart) {
  IdSet set;
  for (const char* id : {kUuid, "0F8FAD5B-D9CB-469F-A165-70867728950E", "welcome-sample", "0f8fad5b-d9cb-469f-a165-70867728950",
                         "0f8fad5bxd9cb-469f-a165-70867728950e", kUuid, "welcome-sample"}) {
    set.add(id);
  }
  set.finish();
  EXPECT_EQ(set.size(), 5u);
  for (const char* id : {kUuid, "0F8FAD5B-D9CB-469F-A165-70867728950E", "welcome-sample",
                         "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5bxd9cb-469f-a165-70867728950e"}) {
    EXPECT_TRUE(set.contains(id)) << id;
  }
  for (const char* id : {"0f8fad5b-d9cb-469f-a165-70867728950f", "0f8fad5b-d9cb-469f-a165-70867728950e0", "",
                         "Welcome-sample"}) {
    EXPECT_FALSE(set.contains(id)) << id;
  }
}

TEST(IdSet, InsertsAndErasesOneAtATimeOnceFinished) {
  IdSet empty;
  EXPECT_FALSE(empty.contains(kUuid));
  empty.erase(kUuid);
  empty.insert(kUuid);
  EXPECT_TRUE(empty.contains(kUuid));

  IdSet set;
  for (int i = 0; i < 100; ++i) set.add("asset-" + std::to_string(i * 2));
  set.add(kUuid);
  set.finish();
  set.insert("asset-3");
  set.insert("asset-4");
  set.erase("asset-6");
  set.erase(kUuid);
  set.erase("never-there");
  // UUIDs of the same first digits and of the first and last ones.
  for (const char* id : {"1b4e28ba-2fa1-41d2-883f-0016d3cca427", "1b4e0000-0000-4000-8000-000000000000",
                         "00000000-0000-4000-8000-000000000000", "ffffffff-ffff-4fff-bfff-ffffffffffff"}) {
    set.insert(id);
  }
  set.erase("1b4e0000-0000-4000-8000-000000000000");
  EXPECT_EQ(set.size(), 103u);
  EXPECT_TRUE(set.contains("00000000-0000-4000-8000-000000000000"));
  EXPECT_TRUE(set.contains("ffffffff-ffff-4fff-bfff-ffffffffffff"));
  EXPECT_FALSE(set.contains("1b4e0000-0000-4000-8000-000000000000"));
  EXPECT_TRUE(set.contains("asset-3"));
  EXPECT_TRUE(set.contains("asset-4"));
  EXPECT_TRUE(set.contains("asset-198"));
  EXPECT_TRUE(set.contains("1b4e28ba-2fa1-41d2-883f-0016d3cca427"));
  EXPECT_FALSE(set.contains("asset-6"));
  EXPECT_FALSE(set.contains(kUuid));
}

// Against a plain set of texts, over many UUIDs (a fixed sequence of them) changed one at a time: erased, inserted
// new, and inserted while already there.
TEST(IdSet, AnswersAsAPlainSetDoes) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next_uuid = [&] {
    std::string hex;
    for (int word = 0; word < 2; ++word) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      char digits[17];
      std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(state));
      hex += digits;
    }
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
  };
  std::vector<std::string> ids;
  for (int i = 0; i < 5000; ++i) ids.push_back(next_uuid());
  IdSet set;
  std::set<std::string> plain;
  for (std::size_t i = 0; i < ids.size(); i += 2) {
    set.add(ids[i]);
    plain.insert(ids[i]);
  }
  set.finish();
  // The even ids are in the set: every other one of them is erased, the rest inserted again; odd ones are new.
  for (std::size_t i = 0; i < ids.size(); i += 3) {
    if (i % 4 == 0) {
      set.erase(ids[i]);
      plain.erase(ids[i]);
    } else {
      set.insert(ids[i]);
      plain.insert(ids[i]);
    }
  }
  EXPECT_EQ(set.size(), plain.size());
  for (const std::string& id : ids) EXPECT_EQ(set.contains(id), plain.contains(id)) << id;
}

}  // namespace
}  // namespace zd
