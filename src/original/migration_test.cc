#include "original/migration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <tuple>

#include "archive/assets_folder.h"
#include "base/testing/settled_stamp.h"
#include "base/testing/temp_dir.h"
#include "original/checked_originals.h"
#include "keys/original_key_format.h"
#include "original/original_lock.h"
#include "original/original_texts.h"
#include "original/originals.h"
#include "original/testing/sealed_package.h"
#include "proof_format/src/lib/reader.h"
#include "proof_format/src/testing/asked_rounds.h"

namespace zd::original {
namespace {

using testing::OriginalsFixture;
using zd::testing::list_folder;
using zd::testing::TempDir;
using zd::testing::read_file;
using zd::testing::write_file;

using Folder = std::vector<std::string>;

constexpr const char* kContent = "the original, sealed long ago";
constexpr const char* kAltered = "the original, altered since";

enum class Pair { kNone, kGood, kBroken };

struct Layout {
  Pair pair;
  const char* plain;  // media/<filename>, or none
  bool other_file_in_media = false;
};

void lay_out(OriginalsFixture& f, const archive::Asset& asset, const Layout& layout) {
  const auto package = f.package(asset);
  if (layout.pair != Pair::kNone) {
    ASSERT_TRUE(f.seal(asset, std::string(kContent)));
  }
  if (layout.pair == Pair::kBroken)
    testing::flip_byte(package / kProofFileName, std::filesystem::file_size(package / kProofFileName) - 1);
  if (layout.plain) write_file(package / "media" / asset.filename, layout.plain);
  if (layout.other_file_in_media) write_file(package / "media" / "notes.txt", "kept");
}

Result<bool> migrate(OriginalsFixture& f, const archive::Asset& asset) {
  const std::lock_guard lock(ORIGINAL_LOCK);
  return migrate_plain_original(f.store(), f.root, asset);
}

// Each layout of a package folder, the migration's answer and the files it leaves; where an encrypted pair is
// left, it opens to the original. A plain copy goes only when a checked pair stands for it and it is the sealed
// original itself: an altered one is the user's.
TEST(OriginalMigration, EachLayoutEndsAsTheTableSays) {
  const std::string content(kContent);
  const Folder pair = {"original.key", "original.qvrproof"};
  const Folder pair_and_media = {"media", "original.key", "original.qvrproof"};
  const struct {
    const char* name;
    Layout layout;
    Result<bool> expected;
    Folder left;
    bool pair_opens;
    bool plain_kept;
  } cases[] = {
      {"legacy", {Pair::kNone, kContent}, true, pair, true, false},
      {"legacy beside other media", {Pair::kNone, kContent, true}, true, pair_and_media, true, false},
      {"legacy, altered", {Pair::kNone, kAltered}, fail(std::string(kOriginalMismatchText)), {"media"}, false, true},
      {"mixed, good", {Pair::kGood, kContent}, false, pair, true, false},
      {"mixed, good, altered copy", {Pair::kGood, kAltered}, false, pair_and_media, true, true},
      {"mixed, broken", {Pair::kBroken, kContent}, true, pair, true, false},
      {"mixed, broken, altered copy",
       {Pair::kBroken, kAltered},
       fail(std::string(kOriginalMismatchText)),
       pair_and_media,
       false,
       true},
      {"encrypted", {Pair::kGood, nullptr}, false, pair, true, false},
      {"missing", {Pair::kNone, nullptr}, false, {}, false, false},
  };
  for (const auto& c : cases) {
    OriginalsFixture f;
    const auto asset = f.asset("a1", content);
    lay_out(f, asset, c.layout);
    std::filesystem::create_directories(f.package(asset));
    EXPECT_EQ(migrate(f, asset), c.expected) << c.name;
    EXPECT_EQ(list_folder(f.package(asset)), c.left) << c.name;
    const auto plain = f.package(asset) / "media" / asset.filename;
    if (c.plain_kept) {
      EXPECT_EQ(read_file(plain), c.layout.plain) << c.name;
    } else {
      EXPECT_FALSE(std::filesystem::exists(plain)) << c.name;
    }
    if (c.pair_opens) {
      const auto out = f.program.make_folder("out") / "clip.mov";
      ASSERT_TRUE(extract_original(f.store(), f.root, asset.id, out)) << c.name;
      EXPECT_EQ(read_file(out), content) << c.name;
    }
    if (c.layout.other_file_in_media) {
      EXPECT_EQ(list_folder(f.package(asset) / "media"), Folder{"notes.txt"});
    }
    // The same answer at the next listing.
    if (!c.expected) {
      EXPECT_EQ(migrate(f, asset), c.expected) << c.name;
    }
  }
}

// A link in a package leads to the user's files: the media folder that is a link, or a link at the plain copy's
// name, even to a file equal to the sealed original. Nothing is read as a plain copy through it, nothing there goes,
// and a media folder that is a link is said.
TEST(OriginalMigration, NothingIsRemovedOrSealedThroughALink) {
  const struct {
    const char* name;
    Pair pair;
    bool media_is_link;
    Result<bool> expected;
  } cases[] = {
      {"media a link, no pair", Pair::kNone, true, fail(std::string(archive::kArchiveFolderAlteredText))},
      {"media a link, good pair", Pair::kGood, true, fail(std::string(archive::kArchiveFolderAlteredText))},
      {"copy a link, no pair", Pair::kNone, false, false},
      {"copy a link, good pair", Pair::kGood, false, false},
  };
  for (const auto& c : cases) {
    OriginalsFixture f;
    const auto asset = f.asset("a1", kContent, "report.mp3");
    lay_out(f, asset, {c.pair, nullptr});
    const auto music = f.program.make_folder("MyMusic");
    write_file(music / "report.mp3", kContent);
    write_file(music / "other.txt", "the user's");
    const auto media = f.package(asset) / "media";
    std::filesystem::create_directories(f.package(asset));
    if (c.media_is_link) {
      std::filesystem::create_directory_symlink(music, media);
    } else {
      std::filesystem::create_directories(media);
      std::filesystem::create_symlink(music / "report.mp3", media / "report.mp3");
    }
    EXPECT_EQ(migrate(f, asset), c.expected) << c.name;
    EXPECT_EQ(list_folder(music), (Folder{"other.txt", "report.mp3"})) << c.name;
    EXPECT_EQ(read_file(music / "report.mp3"), kContent) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(c.media_is_link ? media : media / "report.mp3")) << c.name;
    EXPECT_EQ(list_folder(f.package(asset)), c.pair == Pair::kNone ? Folder{"media"} : (Folder{"media", "original.key", "original.qvrproof"}))
        << c.name;
  }
}

// A pair asking for more key-derivation rounds than the program writes fails its check at once, so that a plain copy
// that matches the seal is sealed again; a stopped check changes nothing and is an error, to be tried again.
TEST(OriginalMigration, APairsKeyDerivationIsBoundedAndStoppable) {
  OriginalsFixture f;
  const auto asset = f.asset("a1", kContent);
  lay_out(f, asset, {Pair::kGood, kContent});
  const auto proof = f.package(asset) / kProofFileName;
  proof_format::testing::ask_for_rounds(proof, UINT32_MAX);  // some 17 minutes of derivation
  EXPECT_EQ(migrate(f, asset), true);
  EXPECT_EQ(list_folder(f.package(asset)), (Folder{"original.key", "original.qvrproof"}));
  const auto out = f.program.make_folder("out") / "clip.mov";
  ASSERT_TRUE(extract_original(f.store(), f.root, asset.id, out));
  EXPECT_EQ(read_file(out), kContent);

  write_file(f.package(asset) / "media" / asset.filename, kContent);
  proof_format::testing::ask_for_rounds(proof, proof_format::kMaxUnwatchedIterations);
  const proof_format::KeyDerivation stopped{.max_iterations = proof_format::kMaxUnwatchedIterations,
                                            .progress = [](std::uint64_t, std::uint64_t) { return false; }};
  const std::lock_guard lock(ORIGINAL_LOCK);
  EXPECT_EQ(migrate_plain_original(f.store(), f.root, asset, stopped).error(), "Opening the proof package was stopped.");
  EXPECT_EQ(list_folder(f.package(asset)), (Folder{"media", "original.key", "original.qvrproof"}));
  EXPECT_EQ(read_file(f.package(asset) / "media" / asset.filename), kContent);
}

// The listing's pass: one asset that cannot be migrated stops none of the others.
TEST(OriginalMigration, TheListingMigratesEveryAssetItCan) {
  OriginalsFixture f;
  const std::string content(kContent);
  archive::ArchiveIndex snapshot;
  for (const char* id : {"a1", "a2", "a3"}) snapshot.assets.push_back(f.asset(id, content));
  snapshot.assets.push_back(f.asset("../x", content));
  write_file(f.package(snapshot.assets[0]) / "media" / "clip.mov", content);
  write_file(f.package(snapshot.assets[1]) / "media" / "clip.mov", "altered");
  write_file(f.package(snapshot.assets[2]) / "media" / "clip.mov", content);

  migrate_listed_originals(f.store(), f.root, snapshot);
  EXPECT_EQ(list_folder(f.package(snapshot.assets[0])), (Folder{"original.key", "original.qvrproof"}));
  EXPECT_EQ(list_folder(f.package(snapshot.assets[1])), Folder{"media"});
  EXPECT_EQ(list_folder(f.package(snapshot.assets[2])), (Folder{"original.key", "original.qvrproof"}));
  // The lock is free again.
  EXPECT_TRUE(ORIGINAL_LOCK.try_lock());
  ORIGINAL_LOCK.unlock();
}

void list(OriginalsFixture& f, const archive::ArchiveIndex& snapshot) {
  migrate_listed_originals(f.store(), f.root, snapshot);
}

// The ids the file holds.
Folder checked_ids(const OriginalsFixture& f) {
  Folder ids;
  std::istringstream lines(read_file(f.root / kCheckedOriginalsFileName));
  for (std::string id; std::getline(lines, id);) ids.push_back(id);
  std::ranges::sort(ids);
  return ids;
}

// A listing looks at each asset's package once: what it left without a plain copy is skipped from then on, while an
// asset whose migration failed is tried at every listing until it succeeds.
TEST(OriginalMigration, TheListingChecksEachPackageUntilItHoldsNoPlainCopy) {
  OriginalsFixture f;
  const std::string content(kContent);
  archive::ArchiveIndex snapshot;
  for (const char* id : {"a1", "a2", "a3"}) snapshot.assets.push_back(f.asset(id, content));
  const auto& [legacy, altered, encrypted] = std::tie(snapshot.assets[0], snapshot.assets[1], snapshot.assets[2]);
  write_file(f.package(legacy) / "media" / "clip.mov", content);
  write_file(f.package(altered) / "media" / "clip.mov", kAltered);
  ASSERT_TRUE(f.seal(encrypted, content));

  list(f, snapshot);
  EXPECT_EQ(list_folder(f.package(legacy)), (Folder{"original.key", "original.qvrproof"}));
  EXPECT_EQ(checked_ids(f), (Folder{"a1", "a3"}));

  // A checked package is not looked at again; the failed one is, and migrates once its copy matches.
  write_file(f.package(encrypted) / "media" / "clip.mov", content);
  write_file(f.package(altered) / "media" / "clip.mov", content);
  list(f, snapshot);
  EXPECT_EQ(list_folder(f.package(encrypted)), (Folder{"media", "original.key", "original.qvrproof"}));
  EXPECT_EQ(list_folder(f.package(altered)), (Folder{"original.key", "original.qvrproof"}));
  EXPECT_EQ(checked_ids(f), (Folder{"a1", "a2", "a3"}));

  // Assets no longer listed drop out.
  snapshot.assets.erase(snapshot.assets.begin());
  list(f, snapshot);
  EXPECT_EQ(checked_ids(f), (Folder{"a2", "a3"}));
}

// The listing looks into most packages through its Archive's assets folder, opened once; what it then finds checked
// is what a look the careful way finds: a missing package or one without a media folder is checked, while a link in
// the package's place or at its media folder, whatever it leads to, is not, and is looked at again.
TEST(OriginalMigration, TheListingsQuickLookChecksWhatTheCarefulWayChecks) {
  OriginalsFixture f;
  const std::string content(kContent);
  archive::ArchiveIndex snapshot;
  for (const char* id : {"missing", "empty", "encrypted", "linked", "linked-media", "plain"}) {
    snapshot.assets.push_back(f.asset(id, content));
  }
  const auto elsewhere = f.program.make_folder("elsewhere");
  std::filesystem::create_directories(elsewhere / "no-media");
  write_file(elsewhere / "media" / "clip.mov", "the user's");
  std::filesystem::create_directories(f.package(snapshot.assets[1]));
  ASSERT_TRUE(f.seal(snapshot.assets[2], content));
  std::filesystem::create_directory_symlink(elsewhere / "no-media", f.package(snapshot.assets[3]));
  std::filesystem::create_directories(f.package(snapshot.assets[4]));
  std::filesystem::create_directory_symlink(elsewhere / "media", f.package(snapshot.assets[4]) / "media");
  write_file(f.package(snapshot.assets[5]) / "media" / "clip.mov", content);

  list(f, snapshot);
  EXPECT_EQ(checked_ids(f), (Folder{"empty", "encrypted", "missing", "plain"}));
  EXPECT_EQ(list_folder(f.package(snapshot.assets[5])), (Folder{"original.key", "original.qvrproof"}));
  EXPECT_EQ(read_file(elsewhere / "media" / "clip.mov"), "the user's");
}

// A legacy package among ten thousand checked ones, filed first as restore files it, is still migrated.
TEST(OriginalMigration, ALegacyPackageInALargeCheckedListingIsMigrated) {
  OriginalsFixture f;
  const std::string content(kContent);
  archive::ArchiveIndex snapshot;
  const archive::Asset record = f.asset("template", content);
  for (int i = 0; i < 10'000; ++i) {
    snapshot.assets.push_back(record);
    snapshot.assets.back().id = "bulk-" + std::to_string(i);
  }
  list(f, snapshot);
  ASSERT_EQ(checked_ids(f).size(), 10'000u);

  const archive::Asset restored = f.asset("restored", content);
  write_file(f.package(restored) / "media" / "clip.mov", content);
  archive::insert_asset_front(snapshot.assets, restored);
  list(f, snapshot);
  EXPECT_EQ(list_folder(f.package(restored)), (Folder{"original.key", "original.qvrproof"}));
  EXPECT_EQ(checked_ids(f).size(), 10'001u);
}

// A migration that fails outside the listing (restore's) takes the asset out of the checked ones, so that the
// listings try it again; without the file, or with one that cannot be read, every asset is checked.
TEST(OriginalMigration, AFailedMigrationOrALostRecordChecksThePackageAgain) {
  OriginalsFixture f;
  const std::string content(kContent);
  archive::ArchiveIndex snapshot;
  snapshot.assets.push_back(f.asset("a1", content));
  const archive::Asset& asset = snapshot.assets[0];
  list(f, snapshot);
  ASSERT_EQ(checked_ids(f), Folder{"a1"});

  write_file(f.package(asset) / "media" / "clip.mov", kAltered);
  EXPECT_EQ(migrate(f, asset), fail(std::string(kOriginalMismatchText)));
  EXPECT_EQ(checked_ids(f), Folder{});
  write_file(f.package(asset) / "media" / "clip.mov", content);
  list(f, snapshot);
  EXPECT_EQ(list_folder(f.package(asset)), (Folder{"original.key", "original.qvrproof"}));

  for (const bool readable : {false, true}) {
    std::filesystem::remove_all(f.package(asset));
    write_file(f.package(asset) / "media" / "clip.mov", content);
    const auto record = f.root / kCheckedOriginalsFileName;
    std::filesystem::remove(record);
    if (!readable) std::filesystem::create_directory(record);
    list(f, snapshot);
    EXPECT_EQ(list_folder(f.package(asset)), (Folder{"original.key", "original.qvrproof"})) << readable;
    std::filesystem::remove_all(record);
  }
}

// What the process keeps of the file follows it when it changes from outside; a link in its place is none of the
// program's.
TEST(CheckedOriginals, FollowTheFileWhenItChangesFromOutside) {
  TempDir root;
  const std::string_view ids[] = {"a1", "a2"};
  write_checked_originals(root.path(), ids);
  EXPECT_TRUE(CheckedOriginals(root.path()).contains("a2"));

  write_file(root / kCheckedOriginalsFileName, "a1\nb7\nb8\n");
  const CheckedOriginals changed(root.path());
  EXPECT_EQ(changed.size(), 3u);
  EXPECT_FALSE(changed.contains("a2"));
  EXPECT_TRUE(changed.contains("b8"));
  uncheck_original(root.path(), "b7");
  EXPECT_EQ(read_file(root / kCheckedOriginalsFileName), "a1\nb8\n");

  write_file(root / "elsewhere.txt", "a1\n");
  std::filesystem::remove(root / kCheckedOriginalsFileName);
  std::filesystem::create_symlink("elsewhere.txt", root / kCheckedOriginalsFileName);
  EXPECT_EQ(CheckedOriginals(root.path()).size(), 0u);
}

// The file holds asset ids, one a line, and no more than the bound: a file with any other line, or more ids, is none
// of the program's, and is passed over at its first such line. Each line was once kept, 16 MiB of line ends taking
// 8 s and 529 MB at the first listing.
TEST(CheckedOriginals, AFileOfOtherLinesOrOfTooManyIdsIsNone) {
  TempDir root;
  std::string too_many;
  for (std::size_t i = 0; i <= kCheckedOriginalsMaxIds; ++i) too_many += "i" + std::to_string(i) + "\n";
  const struct {
    const char* file;
    std::string text;
  } cases[] = {
      {"line ends", std::string(1 << 20, '\n')},
      {"an empty line among ids", "a1\n\nb7\n"},
      {"a line that is no asset id", "a1\n../b7\n"},
      {"one id more than the bound", too_many},
  };
  for (const auto& c : cases) {
    write_file(root / kCheckedOriginalsFileName, c.text);
    const CheckedOriginals checked(root.path());
    EXPECT_EQ(checked.size(), 0u) << c.file;
    EXPECT_FALSE(checked.contains("a1")) << c.file;
  }
}

// A change from outside that keeps the file's size and place is told by its times: rewritten in place, and rewritten
// with its modification time put back, as a tool that keeps times does, which leaves only the change time.
TEST(CheckedOriginals, FollowAChangeOfTheSameSize) {
  TempDir root;
  const auto file = root / kCheckedOriginalsFileName;
  const std::string_view ids[] = {"a1", "a2"};
  for (const bool time_put_back : {false, true}) {
    write_checked_originals(root.path(), ids);
    ASSERT_TRUE(CheckedOriginals(root.path()).contains("a2")) << time_put_back;
    zd::testing::wait_until_settled(file);
    const auto modified = std::filesystem::last_write_time(file);
    write_file(file, "a1\nb2\n");
    if (time_put_back) std::filesystem::last_write_time(file, modified);
    const CheckedOriginals changed(root.path());
    EXPECT_TRUE(changed.contains("b2")) << time_put_back;
    EXPECT_FALSE(changed.contains("a2")) << time_put_back;
  }
}

TEST(CheckedOriginals, AWriteAKillCutOffIsRemovedAtStart) {
  TempDir root;
  const std::string uuid = "0b9e5b62-3f4c-4f0e-9a51-4f1b7d2c8e11";
  write_file(root / (".checked-originals.txt." + uuid + ".tmp"), "a1\n");
  const std::vector<std::string> kept = {".checked-originals.txt.mine.tmp", ".index.json." + uuid + ".tmp",
                                         "checked-originals.txt"};
  for (const std::string& name : kept) write_file(root / name, "a1\n");
  remove_interrupted_checked_originals_writes(root.path());
  EXPECT_EQ(list_folder(root.path()), kept);
}

}  // namespace
}  // namespace zd::original
