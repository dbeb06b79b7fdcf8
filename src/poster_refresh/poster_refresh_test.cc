#include "poster_refresh/poster_refresh.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "archive/drives.h"
#include "archive/index_file.h"
#include "base/testing/tmpfs_drive.h"
#include "commands/testing/catalogue_files.h"
#include "original/testing/sealed_package.h"
#include "thumbnail/placeholder.h"
#include "thumbnail/test_pictures.h"
#include "thumbnail/thumbnail.h"
#include "thumbnail/thumbnail_format.h"
#include "thumbnail_store/thumbnail_store.h"

namespace zd {
namespace {

using original::testing::OriginalsFixture;
using zd::testing::read_file;
using zd::testing::write_file;

// Real packages under the program's Archive root, and stand-in poster tools that log the file they were given.
class PosterRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zd::testing::write_bytes(red_png_, zd::testing::png_bytes(zd::testing::solid_image(100, 50, 255, 0, 0)));
    tools_.video = stand_in("video", "cp '" + red_png_.string() + "' \"$4\"");
    // Exiting 1 counts as a tool that ran but gave no picture, so pdfs end with the tried marker
    // rather than staying pending.
    tools_.pdf = stand_in("pdf", "exit 1");
  }

  std::filesystem::path stand_in(const std::string& name, const std::string& body) {
    const std::filesystem::path path = bin_ / name;
    // Arguments that are not existing files, such as options or output paths not yet written, stay
    // out of the log; only the input file appears in it.
    write_file(path, "#!/bin/sh\nfor arg; do [ -f \"$arg\" ] && printf '%s\\n' \"$arg\" >> '" + log_.string() +
                         "'; done\n" + body + "\n");
    // owner_all makes the script executable for the owner, which the tool runner needs in order to
    // start it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  // An asset of `kind` with an old thumbnail in its package folder and, when `sealed`, its encrypted original.
  archive::Asset add(const std::string& id, const std::string& kind, bool sealed = true) {
    // The asset's content is "content of <id>". Later tests write the same text to local files so
    // that their size and hash match the seal.
    archive::Asset asset = originals_.asset(id, "content of " + id);
    asset.media_kind = kind;
    std::filesystem::create_directories(originals_.package(asset));
    // The "old" thumbnail lets a test tell a replaced picture from one left alone.
    write_file(originals_.package(asset) / kThumbnailFileName, "old");
    if (sealed) {
      EXPECT_TRUE(originals_.seal(asset, "content of " + id));
    }
    return asset;
  }

  void save(std::vector<archive::Asset> assets, std::vector<archive::Archive> archives = {}) {
    // The test takes INDEX_LOCK just as the code under test does, so the save cannot interleave
    // with a refresh.
    const std::lock_guard lock(archive::INDEX_LOCK);
    auto index = archive::load_index(originals_.root).value();
    index.assets = std::move(assets);
    // The archives already in the index are kept unless new ones are given.
    if (!archives.empty()) index.archives = std::move(archives);
    ASSERT_TRUE(archive::save_index(originals_.root, index));
  }

  archive::ArchiveIndex index() { return archive::snapshot_index(originals_.root).value(); }
  std::string index_file() const { return read_file(originals_.root / archive::kIndexFileName); }
  bool has(const archive::Asset& asset, std::string_view name) {
    return std::filesystem::exists(originals_.package(asset) / name);
  }
  // Returns one entry per logged path, in the order the tools ran; the list is empty when no tool
  // was started.
  std::vector<std::string> rendered() const {
    std::vector<std::string> lines;
    std::istringstream in(std::filesystem::exists(log_) ? read_file(log_) : "");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string preview_of(const archive::Asset& asset) const {
    // This is where a preview of the original is expected: root/preview/<id>/<filename>.
    return (originals_.root / "preview" / asset.id / asset.filename).string();
  }

  OriginalsFixture originals_;
  // Declared after originals_, so the fixture already exists when make_folder runs. log_ and
  // red_png_ then build on bin_.
  std::filesystem::path bin_ = originals_.program.make_folder("bin");
  std::filesystem::path log_ = bin_ / "rendered.log";
  std::filesystem::path red_png_ = bin_ / "red.png";
  PosterTools tools_;
};

TEST_F(PosterRefreshTest, MarksEachPendingPosterDoneOrTriedOnceAndStoresTheNewPicture) {
  const auto video = add("v1", "video");
  const auto pdf = add("p1", "pdf");
  const auto done = add("v2", "video");
  write_file(originals_.package(done) / kPosterOkFileName, "1");
  const auto image = add("i1", "image");
  save({video, pdf, done, image});

  // Only the video gets a picture, so the count is 1. The pdf is marked tried, while the done
  // video and the image are never rendered.
  EXPECT_EQ(refresh_video_posters(originals_.store(), tools_), 1u);

  const std::string thumbnail = read_file(originals_.package(video) / kThumbnailFileName);
  const std::vector<std::uint8_t> bytes(thumbnail.begin(), thumbnail.end());
  EXPECT_EQ(read_file(originals_.package(video) / kPosterOkFileName), "1");
  EXPECT_FALSE(has(video, kPosterTriedFileName));
  EXPECT_FALSE(is_placeholder_thumbnail(bytes));
  // The reloaded index carries the stored thumbnail version of exactly the bytes written to the
  // package.
  EXPECT_EQ(index().assets.at(0).stored_thumbnail, thumbnail_version(bytes));
  EXPECT_EQ(read_stored_thumbnail(originals_.root, video.id, thumbnail_version(bytes)), bytes);

  EXPECT_EQ(read_file(originals_.package(pdf) / kPosterTriedFileName), "1");
  EXPECT_FALSE(has(pdf, kPosterOkFileName));
  EXPECT_EQ(read_file(originals_.package(pdf) / kThumbnailFileName), "old");
  EXPECT_EQ(index().assets.at(1).thumbnail_data_url, std::nullopt);

  for (const auto& untouched : {done, image}) {
    EXPECT_FALSE(has(untouched, kPosterTriedFileName)) << untouched.id;
    EXPECT_EQ(read_file(originals_.package(untouched) / kThumbnailFileName), "old");
  }
  EXPECT_FALSE(has(image, kPosterOkFileName));
  // Both rendered assets have no local or source path, so each is rendered from its preview. The
  // log order follows the index order.
  EXPECT_EQ(rendered(), (std::vector<std::string>{preview_of(video), preview_of(pdf)}));

  // Both are marked now: nothing is rendered again, and the catalogue is not saved.
  const std::string before = index_file();
  // With both folders marked, nothing is pending. The log keeps its two lines, and the index file
  // is left as it was.
  EXPECT_EQ(refresh_video_posters(originals_.store(), tools_), 0u);
  EXPECT_EQ(rendered().size(), 2u);
  EXPECT_EQ(index_file(), before);
  // The same run through the program's command interface answers "0" and also leaves the index
  // alone.
  EXPECT_EQ(originals_.program.call("refresh_video_posters"), "0");
  EXPECT_EQ(index_file(), before);
}

// A package folder that is a link leads to the user's folder: no poster or marker is written there.
TEST_F(PosterRefreshTest, NothingIsWrittenThroughAPackageFolderThatIsALink) {
  const auto video = add("v1", "video");
  save({video});
  const auto users = originals_.program.make_folder("Clips");
  std::filesystem::rename(originals_.package(video), users / "v1");
  // The package folder is moved into the user's folder and replaced by a directory link.
  // open_package_folder then refuses the link, so nothing counts.
  std::filesystem::create_directory_symlink(users / "v1", originals_.package(video));
  EXPECT_EQ(refresh_video_posters(originals_.store(), tools_), 0u);
  EXPECT_EQ(read_file(users / "v1" / kThumbnailFileName), "old");
  EXPECT_FALSE(std::filesystem::exists(users / "v1" / kPosterOkFileName));
  EXPECT_FALSE(std::filesystem::exists(users / "v1" / kPosterTriedFileName));
}

TEST_F(PosterRefreshTest, RendersALocalFileOnlyWhileItIsStillTheSealedFile) {
  const auto folder = originals_.program.make_folder("local");
  auto local = add("l1", "video");
  // The local file holds exactly the sealed content, so the render reads it directly.
  local.local_path = (folder / "same").string();
  write_file(*local.local_path, "content of l1");
  auto source = add("s1", "video");
  // A missing local file falls through to the source file, which holds the sealed content.
  source.local_path = (folder / "missing").string();
  source.source_path = (folder / "source").string();
  write_file(*source.source_path, "content of s1");
  auto changed = add("c1", "video");
  changed.local_path = (folder / "changed").string();
  // Same size but other bytes, so the hash check fails and the preview is used.
  write_file(*changed.local_path, "CONTENT OF C1");  // same length, other bytes
  auto folder_path = add("f1", "video");
  // A folder is not a regular file, so this asset also falls back to its preview.
  folder_path.local_path = folder.string();
  // With no seal and no paths, no source exists at all.
  auto lost = add("x1", "video", /*sealed=*/false);
  save({local, source, changed, folder_path, lost});

  // The count is four and the lost asset is not counted. The log shows which source each of the
  // four came from, in index order.
  EXPECT_EQ(refresh_video_posters(originals_.store(), tools_), 4u);
  EXPECT_EQ(rendered(), (std::vector<std::string>{*local.local_path, *source.source_path, preview_of(changed),
                                                  preview_of(folder_path)}));
  // Without any source the asset stays pending for the next refresh.
  EXPECT_FALSE(has(lost, kPosterOkFileName));
  EXPECT_FALSE(has(lost, kPosterTriedFileName));
  EXPECT_EQ(index().assets.at(4).thumbnail_data_url, std::nullopt);
}

// The poster tools are optional packages: a missing one tried nothing, and the seal gets its poster once it is
// installed.
TEST_F(PosterRefreshTest, AToolThatIsNotInstalledLeavesThePosterPending) {
  const auto video = add("v1", "video");
  save({video});
  const std::filesystem::path installed = tools_.video;
  // A path with no program behind it cannot be started. That is not a picture-less result, so no
  // tried marker is written.
  tools_.video = bin_ / "not-installed";
  EXPECT_EQ(refresh_video_posters(originals_.store(), tools_), 0u);
  EXPECT_FALSE(has(video, kPosterTriedFileName));
  EXPECT_FALSE(has(video, kPosterOkFileName));

  tools_.video = installed;
  // Once the tool is back, the same asset is still pending and is rendered.
  EXPECT_EQ(refresh_video_posters(originals_.store(), tools_), 1u);
  EXPECT_TRUE(has(video, kPosterOkFileName));
}

TEST_F(PosterRefreshTest, AnAssetDeletedDuringTheRenderIsNotBroughtBack) {
  const auto kept = add("p1", "pdf");
  const auto video = add("v1", "video");
  // The catalogue is saved with only the pdf and then loaded under the lock. The copy taken after
  // that, `without`, is the state to restore mid-render.
  save({kept});
  {
    // Settles the catalogue as a load for a change leaves it.
    const std::lock_guard lock(archive::INDEX_LOCK);
    ASSERT_TRUE(archive::load_index(originals_.root));
  }
  const std::filesystem::path without = bin_ / "without.json";
  std::filesystem::copy_file(originals_.root / archive::kIndexFileName, without);
  save({video, kept});
  tools_.video = stand_in("video", "cp '" + without.string() + "' '" +
                                       (originals_.root / archive::kIndexFileName).string() + "'; cp '" +
                                       red_png_.string() + "' \"$4\"");

  // The pdf yields no picture. The video's picture matches no asset in the reloaded index, so
  // nothing changes and the index is not saved; the file stays equal to `without`.
  EXPECT_EQ(refresh_video_posters(originals_.store(), tools_), 0u);
  EXPECT_EQ(index_file(), read_file(without));
}

TEST_F(PosterRefreshTest, AnArchiveOnADriveThatIsAwayOrReadOnlyIsSkippedWithoutMarker) {
  std::string refusal;
  auto drive = zd::testing::TmpfsDrive::mount(&refusal);
  // A tmpfs drive may not be mountable here, and the refusal text then becomes the skip message.
  if (!drive) GTEST_SKIP() << refusal;
  const std::filesystem::path storage = drive->path() / "Storage";
  const std::filesystem::path packages = storage / archive::kStorageFolderName / archive::kAssetsFolderName;
  std::filesystem::create_directories(packages / "v1");
  archive::Archive away;
  away.id = "r1";
  away.name = "Away";
  zd::testing::keep_archive_on(away, storage);
  auto video = originals_.asset("v1", "content of v1");
  video.media_kind = "video";
  video.archive_id = "r1";
  // The local file holds the sealed content, so a source exists and only the drive's state decides
  // the outcome.
  video.local_path = (originals_.program.make_folder("local") / "clip").string();
  write_file(*video.local_path, "content of v1");
  save({video}, {away});

  ASSERT_TRUE(drive->make_read_only());
  // On a read-only drive the package folder is not located, so the asset is not rendered and gets
  // no marker.
  EXPECT_EQ(refresh_video_posters(originals_.store(), tools_), 0u);
  ASSERT_TRUE(drive->make_writable());
  EXPECT_FALSE(std::filesystem::exists(packages / "v1" / kPosterTriedFileName));
  EXPECT_FALSE(std::filesystem::exists(packages / "v1" / kPosterOkFileName));

  ASSERT_TRUE(drive->unplug());
  // With the drive unplugged, the folder cannot be located either. The log stays empty across both
  // runs, so neither run started a tool.
  EXPECT_EQ(refresh_video_posters(originals_.store(), tools_), 0u);
  EXPECT_TRUE(rendered().empty());

  // Back again, the asset is still pending.
  ASSERT_TRUE(drive->plug_in());
  // The archive is recorded on the storage again and the package folder is made anew, since a
  // freshly plugged tmpfs holds neither.
  zd::testing::keep_archive_on(away, storage);
  std::filesystem::create_directories(packages / "v1");
  EXPECT_EQ(refresh_video_posters(originals_.store(), tools_), 1u);
  EXPECT_TRUE(std::filesystem::exists(packages / "v1" / kPosterOkFileName));
}

}  // namespace
}  // namespace zd
