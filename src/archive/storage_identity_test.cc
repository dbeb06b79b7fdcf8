#include "archive/storage_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/testing/temp_dir.h"
#include "archive/drives.h"

namespace zd::archive {

// Shown in a failure as the file would hold it.
void PrintTo(const StorageIdentity& identity, std::ostream* out) { *out << serialize_storage_identity(identity); }
void PrintTo(const SalvagedIdentity& salvaged, std::ostream* out) {
  *out << serialize_storage_identity(salvaged.identity) << (salvaged.too_long ? " (too long)" : "");
}

namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A damaged file is looked through in pieces: wherever a piece ends, what is found is that of the whole text.
TEST(IdentitySalvage, FindsTheSameIdsWhereverAPieceEnds) {
  const std::string long_string(300, 'x');
  const std::vector<std::string> texts{
      R"({"archives": ["r1", "r9"], "locations": ["loc-1"]})",
      R"({"archives": ["r1", ")" + long_string + R"(", "r2"], ")" + long_string + R"(": ["no"], "archives": ["r3"]})",
      R"({"drive": {"uuid": "u1"}, "archives": ["r1"], "locations": ["loc-1", "loc-2")",
      R"(["r0" , "r1"] "locations" : "loc-1" "r2")",
      R"({"note": "a \"quoted\": \\", "archives": ["r1"], "later": [1, {"a": "\""}], "storageId": "s1")",
  };
  for (const std::string& text : texts) {
    const SalvagedIdentity whole = salvage_storage_identity(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      IdentitySalvage salvage;
      salvage.feed(std::string_view(text).substr(0, cut));
      salvage.feed(std::string_view(text).substr(cut));
      EXPECT_EQ(std::move(salvage).finish(), whole) << text << " cut at " << cut;
    }
  }
  EXPECT_EQ(salvage_storage_identity(texts[1]).identity.archives, (std::vector<std::string>{"r1", "r2", "r3"}));
  EXPECT_EQ(salvage_storage_identity(texts[2]).identity,
            (StorageIdentity{
                .archives = {"r1"}, .locations = {"loc-1", "loc-2"}, .other_keys = {{"drive", R"({"uuid": "u1"})"}}}));
  EXPECT_EQ(salvage_storage_identity(texts[3]).identity,
            (StorageIdentity{.archives = {"r0", "r1"}, .locations = {"loc-1", "r2"}}));
}

// What a damaged file shows is what it holds as a file of the program: its strings read to their closing quote, the
// lists of its own object, the root's id it was written with, and every key another version wrote. Each of these
// was once lost or taken amiss: a string ending at an escaped quote salvaged the file to nothing, and a rebuild
// from it dropped the Archive and the location; an "archives" key inside another key's value gave its ids; of several
// storageIds the last was taken; the keys this version does not know were dropped.
TEST(IdentitySalvage, ReadsTheFileAsTheProgramWroteIt) {
  const struct {
    const char* what;
    std::string text;
    StorageIdentity shown;
  } cases[] = {
      {"a string holding an escaped quote before the ids",
       R"({"note": "one \" quote", "archives": ["r1"], "locations": ["loc-1"])",
       {.archives = {"r1"}, .locations = {"loc-1"}, .other_keys = {{"note", R"("one \" quote")"}}}},
      {"escaped quotes that look like ids", R"({"note": "say \"hi\": \"archives\", [\"x\"]", "archives": ["r1"])",
       {.archives = {"r1"}, .locations = {}, .other_keys = {{"note", R"("say \"hi\": \"archives\", [\"x\"]")"}}}},
      {"an escaped key",
       R"({"arch\u0069ves": ["r1"])", {.archives = {"r1"}, .locations = {}}},
      {"an archives key in another key's value",
       R"({"drive": {"archives": ["x"], "storageId": "y"}, "archives": ["r1"])",
       {.archives = {"r1"}, .locations = {}, .other_keys = {{"drive", R"({"archives": ["x"], "storageId": "y"})"}}}},
      {"ids in another key's list", R"({"later": ["x", "y"], "archives": [["z"], "r1"])",
       {.archives = {"r1"}, .locations = {}, .other_keys = {{"later", R"(["x", "y"])"}}}},
      {"several storageIds", R"({"archives": ["r1"], "storageId": "s1", "storageId": "s2")",
       {.archives = {"r1"}, .locations = {}, .storage_id = "s1"}},
      {"keys this version does not know, one cut off",
       R"({"drive": {"uuid": "u-1", "tokens": [1, 2]}, "archives": ["r1"], "later": 7, "cut": {"a": [1,)",
       {.archives = {"r1"},
        .locations = {},
        .other_keys = {{"drive", R"({"uuid": "u-1", "tokens": [1, 2]})"}, {"later", "7"}}}},
      {"a value the damage reached", R"({"drive": [1 2], "archives": ["r1"]})", {.archives = {"r1"}, .locations = {}}},
  };
  for (const auto& c : cases) {
    const SalvagedIdentity salvaged = salvage_storage_identity(c.text);
    EXPECT_EQ(salvaged.identity, c.shown) << c.what;
    EXPECT_FALSE(salvaged.too_long) << c.what;
  }
}

// Ids written compact as `count` ids of 61 characters and one of `last` characters: 64 and `last` + 3 bytes each,
// after the 14 bytes of a file naming nothing.
StorageIdentity ids_of(std::size_t count, std::size_t last) {
  StorageIdentity identity;
  for (std::size_t i = 0; i < count; ++i) {
    std::string id = std::to_string(i);
    identity.archives.push_back(id + std::string(61 - id.size(), 'a'));
  }
  identity.archives.push_back(std::string(last, 'z'));
  return identity;
}

// Ids that take exactly the bound compact, and one byte more.
constexpr std::size_t kIdsAtTheBound = (kStorageIdentityMaxBytes - 14) / 64;
constexpr std::size_t kLastAtTheBound = (kStorageIdentityMaxBytes - 14) % 64 - 3;

// A damaged file shows no more than a file may hold: a list of ids past that is too long, and nothing past it is
// kept (a dense list of 16 MiB took 197 MB and 5 s, and its merge kept only its own id).
TEST(IdentitySalvage, ShowsNoMoreThanAFileMayHold) {
  for (const std::size_t more : {0, 1}) {
    const StorageIdentity ids = ids_of(kIdsAtTheBound, kLastAtTheBound + more);
    const std::string compact = serialize_storage_identity(ids, json::Layout::kCompact);
    EXPECT_EQ(compact.size(), kStorageIdentityMaxBytes + more);
    const SalvagedIdentity salvaged = salvage_storage_identity(compact);
    EXPECT_EQ(salvaged.too_long, more == 1) << more;
    if (more == 0) {
      EXPECT_EQ(salvaged.identity, ids);
    }
  }
}

// A damaged file is looked through no further than its bound: an id that ends there is found, one a byte later not
// (a sparse file of 512 MiB of NUL bytes was read whole, 5 s, at every listing).
TEST(IdentitySalvage, ReadsADamagedFileNoFurtherThanItsBound) {
  TempDir dir;
  const fs::path file = dir / kStorageIdentityFileName;
  for (const std::size_t more : {0, 1}) {
    const std::string head = R"({"archives": ["r1", )";
    const std::string tail = R"("r2")";
    testing::write_file(file, head);
    fs::resize_file(file, kSalvagedIdentityMaxBytes - tail.size() + more);
    std::ofstream(file, std::ios::app) << tail;
    const SalvagedIdentity salvaged = salvage_storage_identity_of(dir.path());
    EXPECT_EQ(salvaged.identity.archives,
              (more == 0 ? std::vector<std::string>{"r1", "r2"} : std::vector<std::string>{"r1"}))
        << more;
    fs::remove(file);
  }
}

// The program never writes archives.json past the bound every reader reads it with: compact where pretty would pass
// it, and a change past it even so is refused, the file as it was. A sound file of 900 KB plus one id was written
// pretty, 1.35 MB, which every reader then refused: every Archive on the drive showed not connected, and the next
// change kept only its own id.
TEST(StorageIdentityWriter, NeverWritesPastTheReadBound) {
  TempDir dir;
  const fs::path storage_root = dir / kStorageFolderName;
  fs::create_directories(storage_root);
  const fs::path file = storage_root / kStorageIdentityFileName;
  StorageIdentity ids = ids_of(kIdsAtTheBound, kLastAtTheBound);
  const std::string last = ids.archives.back();
  ids.archives.pop_back();
  testing::write_file(file, serialize_storage_identity(ids, json::Layout::kCompact));
  // At the bound.
  ASSERT_TRUE(name_in_storage_root(storage_root, {.archives = {last}, .locations = {}}));
  EXPECT_EQ(fs::file_size(file), kStorageIdentityMaxBytes);
  ids.archives.push_back(last);
  EXPECT_EQ(read_storage_identity(storage_root).value(), ids);
  // One byte past it.
  ids.archives.pop_back();
  ASSERT_TRUE(unname_archive_in_storage_root(storage_root, last));
  EXPECT_EQ(name_in_storage_root(storage_root, {.archives = {last + "z"}, .locations = {}}).error(),
            kStorageRootFullText);
  EXPECT_EQ(read_storage_identity(storage_root).value(), ids);
  // A damaged file showing more than a file may hold is left as it is: written again, it would lose ids.
  const std::string damaged =
      serialize_storage_identity(ids_of(kIdsAtTheBound, kLastAtTheBound + 1), json::Layout::kCompact);
  testing::write_file(file, damaged);
  EXPECT_EQ(name_in_storage_root(storage_root, {.archives = {"r1"}, .locations = {}}).error(), kStorageRootFullText);
  EXPECT_EQ(testing::read_file(file), damaged);
  EXPECT_EQ(testing::list_folder(storage_root),
            (std::vector<std::string>{std::string(kStorageIdentityFileName), std::string(kStorageIdentityLockName)}));
}

}  // namespace
}  // namespace zd::archive
