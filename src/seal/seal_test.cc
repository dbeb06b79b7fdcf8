/*
 * Tests sealing end to end: a file is granted to the program, sealed through the seal_media_file
 * command or directly through seal_file or seal_into_archive, and the checks read back the
 * catalogue, the package folder, its zip entries and the original extracted again. SealTest holds
 * a command fixture using the keyring, with its default Archive root, plus helpers to grant files,
 * edit the catalogue under INDEX_LOCK and take snapshots. A hook passed as after_step runs at each
 * SealStep, so a test can grow, change or move files or edit the catalogue at one exact moment and
 * prove the seal refuses, files nothing and leaves no package. The concurrent test uses a promise
 * to force which of two seals files first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "access/read_allow_list.h"
#include "archive/collections.h"
#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "archive/record_writer.h"
#include "archive/storage_identity.h"
#include "base/testing/folder_changes.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/sealing.h"
#include "keys/original_key_format.h"
#include "media/media_kind.h"
#include "media/testing/media_bytes.h"
#include "original/original_texts.h"
#include "original/originals.h"
#include "package/package_entries.h"
#include "package/package_envelope.h"
#include "package/package_format.h"
#include "seal/seal_file.h"
#include "seal/seal_format.h"
#include "thumbnail/placeholder.h"
#include "thumbnail/test_media.h"
#include "thumbnail/test_pictures.h"
#include "thumbnail/thumbnail.h"
#include "thumbnail/thumbnail_format.h"
#include "thumbnail_store/thumbnail_store.h"
#include "util/file_digest.h"

namespace zd::seal {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zd::testing::read_file;
using zd::testing::SealTarget;
using zd::testing::write_file;

// Copies raw bytes into a string so that zip entries and thumbnails can be compared as text.
std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The program with the desktop's real keyring, its default catalogue in the Archive root, and files to seal.
class SealTest : public ::testing::Test {
 protected:
  // Every test needs a readable catalogue in the root; a failed snapshot stops the test here.
  void SetUp() override { ASSERT_TRUE(archive::snapshot_index(root_)); }

  // A new file outside every allowed root, granted as a drop would.
  fs::path granted(const std::string& name, std::string_view content) {
    // Each grant gets its own numbered folder, so two files with the same name never collide: the
    // first call writes into "files1", the second into "files2".
    const fs::path path = program_.make_folder("files" + std::to_string(++files_)) / name;
    write_file(path, content);
    // The allow-list entry is what lets seal_media_file read a file outside the allowed roots; an
    // ungranted path is refused, as the argument test shows.
    allow_read(program_.allow_list(), path);
    return path;
  }
  std::string png(std::uint32_t width, std::uint32_t height) {
    // The PNG's pixel size is what the seal reads back as width and height; the colour does not
    // matter.
    return text_of(zd::testing::png_bytes(zd::testing::solid_image(width, height, 200, 30, 30)));
  }

  // One read-modify-write of the catalogue, as the organising commands do.
  template <class Edit>
  void edit(Edit&& change) {
    // Holding INDEX_LOCK across load, change and save makes the edit one step, so a seal filing at
    // the same time cannot interleave with it.
    const std::lock_guard lock(archive::INDEX_LOCK);
    auto index = archive::load_index(root_).value();
    change(index);
    ASSERT_TRUE(archive::save_index(root_, index));
  }
  archive::ArchiveIndex index() { return archive::snapshot_index(root_).value(); }
  // Returns a reference into snapshot_, which stays valid only until the next call replaces the
  // snapshot; the first Archive in the catalogue is taken as the welcome one.
  const archive::Archive& welcome() {
    snapshot_ = index();
    return snapshot_.archives.at(0);
  }
  std::vector<std::string> packages(const fs::path& storage) {
    // A storage without an assets folder yet counts as holding no packages.
    return fs::exists(storage / "assets") ? zd::testing::list_folder(storage / "assets") : std::vector<std::string>{};
  }

  // Seals straight through seal_file with the collection name "Field notes" and no origin; the
  // hook runs after each SealStep the seal reaches.
  Result<archive::Asset> seal(const fs::path& source, std::string_view collection_id, const archive::Archive* archive,
                              std::function<void(SealStep)> hook = {}, MediaHints hints = {}) {
    const SealContext context{.key_store = program_.app().key_store, .after_step = std::move(hook)};
    return seal_file(context, root_, source, collection_id, "Field notes", archive, hints, std::nullopt);
  }

  // Uses the keyring key store, so the package key and original are sealed with real keys.
  zd::testing::CommandFixture program_{{}, zd::testing::KeyStoreKind::kKeyring};
  fs::path root_ = program_.default_archive_root();
  archive::ArchiveIndex snapshot_;
  int files_ = 0;
};

TEST_F(SealTest, SealedPackageHoldsTheRecordsOfItsAssetAndGivesTheOriginalBack) {
  const std::string content = png(100, 50);
  const fs::path source = granted("photo.png", content);
  const std::string welcome_id = welcome().id;
  const std::string collection_id = welcome().collection_id;

  // An archiveId is given, so the asset takes that Archive's collection and the "ignored"
  // collection arguments have no effect.
  const auto answer = program_.call("seal_media_file", {{"path", source.string()},
                                                        {"collectionId", "ignored"},
                                                        {"collectionName", "ignored"},
                                                        {"archiveId", welcome_id}});
  ASSERT_TRUE(answer) << answer.error();
  const archive::ArchiveIndex after = index();
  ASSERT_EQ(after.assets.size(), 1u);
  const archive::Asset& asset = after.assets.front();
  // The command's answer is exactly the JSON of the asset the catalogue filed.
  EXPECT_EQ(*answer, archive::answer_json(asset));

  const auto digest = sha256_file(source).value();
  const fs::path package = archive::package_dir(root_, asset.id).value();
  EXPECT_EQ(package, root_ / "assets" / asset.id);
  const std::string thumbnail = read_file(package / kThumbnailFileName);
  archive::Asset expected;
  expected.id = asset.id;
  expected.collection_id = collection_id;
  expected.archive_id = welcome_id;
  expected.filename = "photo.png";
  expected.byte_size = content.size();
  expected.media_kind = "image";
  expected.mime_type = "application/octet-stream";
  expected.sha256 = digest.sha256_hex;
  expected.sealed_at = asset.sealed_at;
  expected.seal_status = "sealed-local";
  expected.width = 100;
  expected.height = 50;
  // The thumbnail is filed in the store, and the answer names its version.
  const std::vector<std::uint8_t> thumbnail_bytes(thumbnail.begin(), thumbnail.end());
  // The expected version is computed from the package's own thumbnail.jpg bytes, and the store is
  // checked to hold those same bytes.
  expected.stored_thumbnail = thumbnail_version(thumbnail_bytes);
  EXPECT_EQ(asset, expected);
  EXPECT_EQ(read_stored_thumbnail(root_, asset.id, *expected.stored_thumbnail), thumbnail_bytes);
  EXPECT_EQ(asset.id.size(), 36u);
  EXPECT_EQ(asset.sealed_at.size(), 24u);

  // The package holds exactly these five files and nothing else.
  EXPECT_EQ(
      zd::testing::list_folder(package),
      (std::vector<std::string>{"original.key", "original.qvrproof", "package.key", "package.qvn", "thumbnail.jpg"}));
  struct stat key_stat {};
  ASSERT_EQ(::stat((package / kPackageKeyFileName).c_str(), &key_stat), 0);
  // The package key must be readable and writable by its owner only, and 32 bytes long.
  EXPECT_EQ(key_stat.st_mode & 0777, 0600u);
  EXPECT_EQ(fs::file_size(package / kPackageKeyFileName), 32u);

  const auto zip = open_package(package);
  ASSERT_TRUE(zip) << zip.error();
  // The expected records are built as text: keys come out sorted, so the shared id, note and
  // sealedAt/sha256 pieces are spliced in at their alphabetical places.
  const std::string common = R"("id":")" + asset.id + R"(",)";
  const std::string note = std::string(R"("note":")") + std::string(kSealNote) + "\",";
  const std::string sealed = R"("sealedAt":")" + asset.sealed_at + R"(","sha256":")" + digest.sha256_hex + "\"";
  // An image has no duration, so durationSeconds is null while width and height carry the PNG's
  // 100 by 50.
  EXPECT_EQ(text_of(read_package_entry(*zip, kManifestEntry).value()),
            R"({"byteSize":)" + std::to_string(content.size()) +
                R"(,"collection":"General","durationSeconds":null,"filename":"photo.png","height":50,)" + common +
                R"("mediaKind":"image","mimeType":"application/octet-stream",)" + note + sealed +
                R"(,"version":1,"width":100})");
  // The certificate embeds the package thumbnail as a JPEG data URL.
  EXPECT_EQ(text_of(read_package_entry(*zip, kCertificateEntry).value()),
            R"({"anchorReference":null,"collection":"General","filename":"photo.png",)" + common + note +
                R"("sealStatus":"sealed-local",)" + sealed + R"(,"thumbnailDataUrl":")" +
                jpeg_data_url(thumbnail_bytes) + R"(","version":1})");
  EXPECT_EQ(text_of(read_package_entry(*zip, kReceiptEntry).value()),
            R"({"algorithm":"sha256","anchorReference":null,)" + common +
                R"("relay":"anchor-relay","sealStatus":"sealed-local",)" + sealed + R"(,"version":1})");

  const fs::path extracted = program_.make_folder("extracted") / "photo.png";
  // Extracting with the same key store and comparing bytes proves the original round-trips through
  // the package.
  const auto opened = original::extract_original(program_.app().key_store, root_, asset.id, extracted);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(read_file(extracted), content);
}

TEST_F(SealTest, CallerSizesWinAndAMissingSizeIsNullInTheManifestAndLeftOutOfTheAsset) {
  const fs::path clip = program_.make_folder("clip") / "clip.mp4";
  ASSERT_TRUE(zd::testing::make_test_clip(clip));
  allow_read(program_.allow_list(), clip);
  // A null archiveId means no Archive, so the asset goes into the collection "Clips", which is
  // created together with an Archive for it; the caller's width, height and duration take
  // precedence.
  const auto video = program_.call("seal_media_file", {{"path", clip.string()},
                                                       {"collectionId", "col-clips"},
                                                       {"collectionName", "Clips"},
                                                       {"archiveId", nullptr},
                                                       {"width", 1920},
                                                       {"height", 1080},
                                                       {"durationSeconds", 2.5}});
  ASSERT_TRUE(video) << video.error();
  const fs::path audio_file = granted(
      "memo.wav", media::testing::wave_file(media::testing::riff_chunk("fmt ", media::testing::wave_format(8000)) +
                                            media::testing::riff_chunk("data", std::string(16000, '\0'))));
  // An empty archiveId is treated the same as none: every asset ends up in the Archive made for
  // "Clips".
  const auto audio = program_.call(
      "seal_media_file",
      {{"path", audio_file.string()}, {"collectionId", "col-clips"}, {"collectionName", "Clips"}, {"archiveId", ""}});
  ASSERT_TRUE(audio) << audio.error();
  // Without an archiveId key at all, the seal still goes into the collection.
  const auto document = program_.call(
      "seal_media_file",
      {{"path", granted("notes.bin", "plain").string()}, {"collectionId", "col-clips"}, {"collectionName", "Clips"}});
  ASSERT_TRUE(document) << document.error();

  const json video_asset = json::parse(*video);
  EXPECT_EQ(video_asset["width"], 1920);
  EXPECT_EQ(video_asset["height"], 1080);
  EXPECT_EQ(video_asset["durationSeconds"], 2.5);
  const fs::path video_package = archive::package_dir(root_, video_asset["id"].get<std::string>()).value();
  const json manifest = read_package_json(open_package(video_package).value(), kManifestEntry).value();
  EXPECT_EQ(manifest["width"], 1920);
  EXPECT_EQ(manifest["durationSeconds"], 2.5);
  // The poster tool drew a real frame of the clip.
  EXPECT_EQ(read_file(video_package / kPosterOkFileName), "1");

  // A video the poster tool cannot read keeps the placeholder and gets no marker.
  const auto broken = zd::testing::seal_new_file(program_, "broken.mov", "not a movie",
                                                 SealTarget{.collection_id = "col-clips", .collection_name = "Clips"});
  ASSERT_TRUE(broken) << broken.error();
  EXPECT_FALSE(fs::exists(broken->package / kPosterOkFileName));

  const json audio_asset = json::parse(*audio);
  EXPECT_EQ(audio_asset["durationSeconds"], 2.0);  // 16,000 bytes at 8,000 bytes a second
  // Audio has no width, so the asset leaves the key out while the manifest shows it as null.
  EXPECT_FALSE(audio_asset.contains("width"));
  const fs::path audio_package = archive::package_dir(root_, audio_asset["id"].get<std::string>()).value();
  EXPECT_FALSE(fs::exists(audio_package / kPosterOkFileName));
  const json audio_manifest = read_package_json(open_package(audio_package).value(), kManifestEntry).value();
  EXPECT_EQ(audio_manifest["width"], nullptr);
  EXPECT_EQ(audio_manifest["durationSeconds"], 2.0);

  const json document_asset = json::parse(*document);
  // A plain file gets no size or duration, and none of these keys appear in its answer.
  for (const char* key : {"width", "height", "durationSeconds", "origin", "sourcePath", "localPath"}) {
    EXPECT_FALSE(document_asset.contains(key)) << key;
  }
  // anchorReference is always present in the answer, as null.
  EXPECT_EQ(document_asset["anchorReference"], nullptr);

  // All four went into the new collection "Clips" and the Archive made for it, newest first.
  const archive::ArchiveIndex after = index();
  // The new collection and its Archive are appended at the end of their lists.
  const auto& collection = after.collections.back();
  EXPECT_EQ(collection.id, "col-clips");
  EXPECT_EQ(collection.name, "Clips");
  const auto& made = after.archives.back();
  EXPECT_EQ(made.name, "Clips");
  EXPECT_EQ(made.collection_id, "col-clips");
  ASSERT_EQ(after.assets.size(), 4u);
  // Assets are kept newest first: broken, sealed last, is at 0, then the document, the audio and
  // the video.
  EXPECT_EQ(after.assets[0].id, broken->asset.id);
  EXPECT_EQ(after.assets[1].id, document_asset["id"]);
  EXPECT_EQ(after.assets[3].id, video_asset["id"]);
  for (const auto& asset : after.assets) EXPECT_EQ(asset.archive_id, made.id);
  const json audio_in_package = read_package_json(open_package(audio_package).value(), kManifestEntry).value();
  // The package records the collection's name, not its id.
  EXPECT_EQ(audio_in_package["collection"], "Clips");
}

TEST_F(SealTest, AnArchiveOnADriveThatIsNotConnectedIsRefusedBeforeTheFileIsRead) {
  const fs::path away = program_.make_folder("unplugged");
  // The storage path points at a folder that is then removed, so the drive counts as not
  // connected.
  edit([&](archive::ArchiveIndex& catalogue) { catalogue.archives[0].storage_path = away.string(); });
  fs::remove(away);
  std::vector<SealStep> steps;
  // The file does not even exist, so getting the drive error and reaching no step at all shows the
  // drive is checked before anything is read.
  const auto sealed = seal_into_archive(
      SealContext{.key_store = program_.app().key_store, .after_step = [&](SealStep step) { steps.push_back(step); }},
      root_, program_.make_folder("nothing") / "missing.png", welcome().id, {}, std::nullopt);
  EXPECT_EQ(sealed.error(), archive::kDriveNotConnectedText);
  EXPECT_TRUE(steps.empty());

  // The same for a seal without an Archive into that Archive's collection.
  EXPECT_EQ(seal(granted("a.png", png(4, 4)), welcome().collection_id, nullptr).error(),
            archive::kDriveNotConnectedText);
  // Neither refused seal filed an asset.
  EXPECT_TRUE(index().assets.empty());
}

TEST_F(SealTest, ArchiveArgumentsAreCheckedAgainstTheCatalogue) {
  const SealContext context{.key_store = program_.app().key_store};
  const fs::path file = granted("a.png", png(4, 4));
  // An id shaped like a path is not resolved as one: it is simply unknown to the catalogue.
  EXPECT_EQ(seal_into_archive(context, root_, file, "../etc", {}, std::nullopt).error(), archive::kArchiveUnknownText);
  EXPECT_EQ(seal_into_archive(context, root_, file, "no-such-archive", {}, std::nullopt).error(),
            archive::kArchiveUnknownText);
  // The Archive now names a collection the catalogue does not have.
  edit([](archive::ArchiveIndex& catalogue) { catalogue.archives[0].collection_id = "gone"; });
  EXPECT_EQ(seal_into_archive(context, root_, file, welcome().id, {}, std::nullopt).error(),
            "The collection is not in this library.");
  // The path was never granted, so the command refuses it and asks for the file to be chosen
  // again.
  EXPECT_EQ(program_
                .call("seal_media_file", {{"path", (program_.make_folder("other") / "x").string()},
                                          {"collectionId", "c"},
                                          {"collectionName", "C"}})
                .error(),
            "Choose this file again with Open or drag it onto the window.");
  // A missing required argument is rejected while the arguments are parsed, before any seal
  // starts.
  EXPECT_EQ(program_.call("seal_media_file", {{"path", file.string()}, {"collectionId", "c"}}).error(),
            "invalid args `collectionName` for command `seal_media_file`: command seal_media_file missing required key "
            "collectionName");
  EXPECT_TRUE(index().assets.empty());
}

TEST_F(SealTest, WithoutAnArchiveThePackageGoesWhereTheCollectionsFirstArchiveKeepsItsPackages) {
  const fs::path storage = program_.make_folder("drive");
  // Moves the welcome Archive's storage onto the "drive" folder.
  edit([&](archive::ArchiveIndex& catalogue) { zd::testing::keep_archive_on(catalogue.archives[0], storage); });
  const auto sealed = zd::testing::seal_new_file(
      program_, "a.png", png(8, 8), SealTarget{.collection_id = welcome().collection_id, .collection_name = "General"});
  ASSERT_TRUE(sealed) << sealed.error();
  EXPECT_EQ(sealed->asset.archive_id, welcome().id);
  // The package goes under the drive's storage folder, into assets/<asset id>.
  EXPECT_EQ(sealed->package, storage / archive::kStorageFolderName / "assets" / sealed->asset.id);
  EXPECT_TRUE(open_package(sealed->package));
  // Nothing is written under the root's own assets folder.
  EXPECT_TRUE(packages(root_).empty());
  // No Archive was given, so no source place is recorded.
  EXPECT_EQ(sealed->asset.source_path, std::nullopt);
}

TEST_F(SealTest, AFileFromTheArchivesOriginalsFolderKeepsItsPlace) {
  const fs::path originals = program_.make_folder("originals");
  edit([&](archive::ArchiveIndex& catalogue) { catalogue.archives[0].originals_folder = originals.string(); });
  write_file(originals / "day" / "inside.png", png(4, 4));
  // The file lies inside the Archive's originals folder, so its place is kept.
  const auto inside = zd::testing::seal_through_command(program_, originals / "day" / "inside.png",
                                                        SealTarget{.archive_id = welcome().id});
  ASSERT_TRUE(inside) << inside.error();
  EXPECT_EQ(inside->asset.source_path, (originals / "day" / "inside.png").string());
  // The path is kept, but no volume is recorded.
  EXPECT_EQ(inside->asset.source_volume, std::nullopt);  // not on a removable volume

  // A new file outside the originals folder records neither path nor volume.
  const auto outside =
      zd::testing::seal_new_file(program_, "outside.png", png(4, 4), SealTarget{.archive_id = welcome().id});
  ASSERT_TRUE(outside) << outside.error();
  EXPECT_EQ(outside->asset.source_path, std::nullopt);
  EXPECT_EQ(outside->asset.source_volume, std::nullopt);
}

TEST_F(SealTest, AFileThatGrowsPastItsLimitAfterInspectionIsRefusedBeforeAnyPackageFolderExists) {
  // Four bytes pass inspection; the hook then grows the file past the audio limit before the size
  // is checked again.
  const fs::path memo = granted("memo.wav", "RIFF");
  const auto sealed = seal(memo, "col", nullptr, [&](SealStep step) {
    if (step == SealStep::kInspected) fs::resize_file(memo, media::kAudioSizeLimit + 1);
  });
  EXPECT_EQ(sealed.error(), media::kAudioTooLargeText);
  // The refusal comes before any package folder is made and before anything is filed.
  EXPECT_TRUE(packages(root_).empty());
  EXPECT_TRUE(index().assets.empty());
}

// A seal that fails takes its package folder with it: the folder and the original written into it are its own.
TEST_F(SealTest, AFileChangedBetweenHashAndOriginalLeavesNoFolderAndTheCatalogueAsItWas) {
  const fs::path photo = granted("photo.png", png(6, 6));
  // The catalogue's text is kept so the test can prove the failed seal left it unchanged to the
  // byte.
  const std::string catalogue = read_file(root_ / archive::kIndexFileName);
  const auto sealed = seal(photo, "col", nullptr, [&](SealStep step) {
    // Rewriting the file after it is hashed makes the original written into the package differ
    // from that hash.
    if (step == SealStep::kHashed) write_file(photo, png(7, 6));
  });
  EXPECT_EQ(sealed.error(), original::kOriginalMismatchText);
  EXPECT_TRUE(packages(root_).empty());
  EXPECT_EQ(read_file(root_ / archive::kIndexFileName), catalogue);
}

TEST_F(SealTest, AnArchiveThatMovedWhileTheFileWasSealedFilesNothing) {
  const fs::path first = program_.make_folder("first-drive");
  const fs::path second = program_.make_folder("second-drive");
  edit([&](archive::ArchiveIndex& catalogue) { zd::testing::keep_archive_on(catalogue.archives[0], first); });
  const archive::Archive target = welcome();
  // Once the envelope is written, the Archive is moved to the second drive, so filing finds it no
  // longer where the seal put the package.
  const auto sealed = seal(granted("a.png", png(4, 4)), target.collection_id, &target, [&](SealStep step) {
    if (step == SealStep::kEnvelopeWritten) {
      edit([&](archive::ArchiveIndex& catalogue) { zd::testing::keep_archive_on(catalogue.archives[0], second); });
    }
  });
  EXPECT_EQ(sealed.error(), kArchiveMovedText);
  EXPECT_TRUE(index().assets.empty());
  // The package written on the first drive is removed again.
  EXPECT_TRUE(packages(first / archive::kStorageFolderName).empty());
}

// The storage folder swapped for a look-alike (another drive of the same label) once the package is written: the seal
// answers that the drive is not connected, files nothing and leaves no package in either folder.
TEST_F(SealTest, AStorageFolderSwappedBeforeThePackageTakesItsNameFilesNothing) {
  const fs::path drive = program_.make_folder("drive");
  const fs::path away = program_.make_folder("drive away");
  edit([&](archive::ArchiveIndex& catalogue) { zd::testing::keep_archive_on(catalogue.archives[0], drive); });
  const archive::Archive target = welcome();
  const fs::path storage = drive / archive::kStorageFolderName;
  const auto sealed = seal(granted("a.png", png(4, 4)), target.collection_id, &target, [&](SealStep step) {
    // After the catalogue is loaded, the drive is renamed away and a look-alike storage folder,
    // holding a copy of the identity file, is put at the old path.
    if (step != SealStep::kIndexLoaded) return;
    fs::rename(drive, away);
    fs::create_directories(storage);
    fs::copy_file(away / archive::kStorageFolderName / archive::kStorageIdentityFileName,
                  storage / archive::kStorageIdentityFileName);
  });
  // A success maps to "sealed", so the assertion then prints that instead of comparing an empty
  // error.
  EXPECT_EQ(sealed ? "sealed" : sealed.error(), archive::kDriveNotConnectedText);
  EXPECT_TRUE(index().assets.empty());
  EXPECT_TRUE(packages(storage).empty());
  // Neither the look-alike nor the moved-away storage folder keeps a package.
  EXPECT_TRUE(packages(away / archive::kStorageFolderName).empty());
}

// A seal that fails once its package took its name (the catalogue's save refused) takes the package with it: no
// package stays that the catalogue does not list.
TEST_F(SealTest, ASealThatFailsAfterThePackageTookItsNameLeavesNoPackage) {
  const fs::path index_file = root_ / archive::kIndexFileName;
  const std::string catalogue = read_file(index_file);
  bool filing = false;
  // When the catalogue save renames onto the index file's name, the hook moves the catalogue aside
  // and puts a non-empty folder at that name, so the save cannot complete.
  zd::testing::watch_folder_changes([&](const zd::testing::FolderChange& change) {
    if (!filing || change.call != "rename" || fs::path(change.path).filename() != archive::kIndexFileName) return;
    // Disarms right away, so the hook acts once and later renames pass untouched.
    filing = false;
    fs::rename(index_file, root_ / "index.json.kept");
    write_file(index_file / "in the way", "");
  });
  const auto sealed = seal(granted("photo.png", png(6, 6)), "col", nullptr,
                           [&](SealStep step) { filing = step == SealStep::kIndexLoaded; });
  // The watcher is cleared before the catalogue is put back, so restoring it does not trigger the
  // hook.
  zd::testing::watch_folder_changes({});
  fs::remove_all(index_file);
  fs::rename(root_ / "index.json.kept", index_file);
  EXPECT_FALSE(sealed);
  EXPECT_TRUE(packages(root_).empty());
  // The catalogue is exactly as it was and no package remains.
  EXPECT_EQ(read_file(index_file), catalogue);
}

// The catalogue is read while the file is sealed; an edit saved after that read and before the filing stays.
TEST_F(SealTest, AnEditMadeWhileTheFileWasSealedSurvivesItsFiling) {
  const auto first = seal(granted("first.png", png(4, 4)), "col", nullptr);
  ASSERT_TRUE(first) << first.error();
  // At kEnvelopeWritten the catalogue is edited, after this seal read it and before it files.
  const auto second = seal(granted("second.png", png(5, 5)), "col", nullptr, [&](SealStep step) {
    if (step != SealStep::kEnvelopeWritten) return;
    edit([](archive::ArchiveIndex& catalogue) { catalogue.assets.front().title = "The first"; });
  });
  ASSERT_TRUE(second) << second.error();
  const archive::ArchiveIndex after = index();
  ASSERT_EQ(after.assets.size(), 2u);
  EXPECT_EQ(after.assets[0].id, second->id);
  // The new asset is first, and the edit to the older one was kept through the filing.
  EXPECT_EQ(after.assets[1].title, "The first");
}

TEST_F(SealTest, TwoSealsAtOnceGiveTwoAssetsTheOneFiledLaterFirst) {
  const fs::path first_file = granted("first.png", png(5, 5));
  const fs::path second_file = granted("second.png", png(9, 9));
  std::promise<void> second_filed;
  // The first seal, run on another thread, stops with its package complete until the second seal
  // reports kFiled.
  auto first = std::async(std::launch::async, [&] {
    // Waits with its package complete until the other seal has filed its asset.
    return seal(first_file, "col", nullptr, [&, waited = second_filed.get_future().share()](SealStep step) {
      if (step == SealStep::kEnvelopeWritten) waited.wait();
    });
  });
  const auto second = seal(second_file, "col", nullptr, [&](SealStep step) {
    // Filing is the point that releases the waiting seal, so the second seal files first.
    if (step == SealStep::kFiled) second_filed.set_value();
  });
  const auto first_asset = first.get();
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(first_asset) << first_asset.error();

  const archive::ArchiveIndex after = index();
  ASSERT_EQ(after.assets.size(), 2u);
  // The seal that filed later is first, because assets are kept newest first.
  EXPECT_EQ(after.assets[0].id, first_asset->id);
  EXPECT_EQ(after.assets[1].id, second->id);
  EXPECT_EQ(after.assets[0].archive_id, after.assets[1].archive_id);  // one Archive made for the new collection
  // Both packages are in the root, and each of them opens.
  EXPECT_EQ(packages(root_).size(), 2u);
  for (const auto& asset : after.assets) EXPECT_TRUE(open_package(archive::package_dir(root_, asset.id).value()));

  // Through the program too: two requests at once.
  auto third = std::async(std::launch::async, [&] { return zd::testing::seal_new_file(program_, "c.png", png(3, 3)); });
  const auto fourth = zd::testing::seal_new_file(program_, "d.png", png(3, 4));
  ASSERT_TRUE(third.get());
  ASSERT_TRUE(fourth);
  EXPECT_EQ(index().assets.size(), 4u);
}

}  // namespace
}  // namespace zd::seal
