/*
 * Tests read_media_info on real files in a temporary directory, varying name, content and size,
 * and tests the JSON form of a record. Each case writes bytes from the test builders, reads the
 * path back and compares every field, so kind, header and duration are checked together. Sparse
 * files reach the size limits without writing gigabytes.
 */
#include "media/media_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "base/testing/temp_dir.h"
#include "media/media_info_json.h"
#include "media/media_kind.h"
#include "media/testing/media_bytes.h"

namespace zd::media {
namespace {

using namespace testing;
using zd::testing::TempDir;
using zd::testing::write_file;

// The error text, or "" for a value.
template <class T>
std::string error_of(const Result<T>& result) {
  return result ? "" : result.error();
}

// A version 1 mvhd inside moov, after an ftyp box: 7,200 units at 600 per second is 12.0 seconds.
std::string mp4_bytes() { return box("ftyp", "isom") + box("moov", box("mvhd", movie_header_v1(600, 7200))); }
// The format body gives 176,400 bytes per second and the data header declares 352,800 bytes, which
// the cases expect as 2.0 seconds; the data body itself is never written.
std::string wav_bytes() { return wave_file(riff_chunk("fmt ", wave_format(176'400)) + "data" + le32(352'800)); }
// Start of image, then a baseline frame header 96 wide and 64 high.
std::string jpeg_bytes() { return std::string(kJpegStart) + jpeg_frame(0xC0, 96, 64); }

TEST(ReadMediaInfo, NamesKindsAndHeaders) {
  // The kind follows the reported name, while width and height follow the path's extension. So
  // "photo.jfif" and "anim.apng" are documents yet get a size, and the dotless "png" and the
  // dot-name ".png" are images with no size read.
  const struct {
    const char* name;
    std::string bytes;
    std::string_view kind;
    std::optional<std::uint32_t> width, height;
    std::optional<double> seconds;
  } cases[] = {
      {"clip.MOV", mp4_bytes(), kVideo, {}, {}, 12.0},
      {"clip.mp4", mp4_bytes(), kVideo, {}, {}, 12.0},
      {"clip.mkv", "\x1a\x45\xdf\xa3 matroska", kVideo, {}, {}, std::nullopt},
      {"photo.JPG", jpeg_bytes(), kImage, 96, 64, std::nullopt},
      {"photo.jfif", jpeg_bytes(), kDocument, 96, 64, std::nullopt},
      {"picture.png", png_header(640, 480), kImage, 640, 480, std::nullopt},
      {"anim.apng", png_header(3, 2), kDocument, 3, 2, std::nullopt},
      {"anim.gif", gif_header(320, 200), kImage, 320, 200, std::nullopt},
      {"png", png_header(640, 480), kImage, {}, {}, std::nullopt},
      {".png", png_header(640, 480), kImage, {}, {}, std::nullopt},
      {"scan.heic", png_header(1, 1), kImage, {}, {}, std::nullopt},
      {"scan.webp", png_header(1, 1), kImage, {}, {}, std::nullopt},
      {"scan.tiff", png_header(1, 1), kImage, {}, {}, std::nullopt},
      {"scan.bmp", png_header(1, 1), kImage, {}, {}, std::nullopt},
      {"wrong.jpg", png_header(1, 1), kImage, {}, {}, std::nullopt},
      {"notes.png.txt", png_header(1, 1), kDocument, {}, {}, std::nullopt},
      {"tone.WAV", wav_bytes(), kAudio, {}, {}, 2.0},
      {"tone.wav", "not a riff file", kAudio, {}, {}, std::nullopt},
      {"tone.mp3", wav_bytes(), kAudio, {}, {}, std::nullopt},
      {"movie.wav.mp4", wav_bytes(), kVideo, {}, {}, std::nullopt},
      {"archive.tar.gz", "x", kDocument, {}, {}, std::nullopt},
      {"notes.", "", kDocument, {}, {}, std::nullopt},
      {"report.pdf", "%PDF-1.7", kPdf, {}, {}, std::nullopt},
  };
  TempDir dir;
  // Bytes that do not match the name give nothing: PNG bytes in "wrong.jpg" or "scan.heic" give no
  // size, and RIFF bytes in "tone.mp3" or "movie.wav.mp4" give no duration.
  for (const auto& c : cases) {
    const auto path = dir / c.name;
    write_file(path, c.bytes);
    const auto info = read_media_info(path);
    ASSERT_TRUE(info) << c.name << ": " << info.error();
    EXPECT_EQ(info->filename, c.name);
    EXPECT_EQ(info->byte_size, c.bytes.size()) << c.name;
    EXPECT_EQ(info->media_kind, c.kind) << c.name;
    EXPECT_EQ(info->mime_type, "application/octet-stream");
    EXPECT_EQ(info->width, c.width) << c.name;
    EXPECT_EQ(info->height, c.height) << c.name;
    EXPECT_EQ(info->duration_seconds, c.seconds) << c.name;
    EXPECT_EQ(info->local_path, path.string());
  }
}

TEST(ReadMediaInfo, MakesTheNameSafeAndKeepsThePathAsText) {
  TempDir dir;
  // The backslash becomes an underscore in the reported name, while the size is still read from
  // the file itself.
  write_file(dir / "a\\b.png", png_header(2, 3));
  const auto slash = read_media_info(dir / "a\\b.png");
  ASSERT_TRUE(slash);
  EXPECT_EQ(slash->filename, "a_b.png");
  EXPECT_EQ(slash->width, 2u);

  // A lone \xE9 is not UTF-8, so the reported name becomes "file", whose four-character
  // "extension" is not in the table, giving document. The path's own ".png" still selects the PNG
  // reader, and local_path holds U+FFFD (EF BF BD) in place of the byte.
  const auto not_utf8 = dir / "caf\xE9.png";
  write_file(not_utf8, png_header(2, 3));
  const auto info = read_media_info(not_utf8);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->filename, "file");
  EXPECT_EQ(info->media_kind, kDocument);  // the kind comes from the reported name
  EXPECT_EQ(info->width, 2u);              // the header from the path's own extension
  EXPECT_EQ(info->local_path, (dir / "caf\xEF\xBF\xBD.png").string());
}

TEST(ReadMediaInfo, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  // A directory and a FIFO both exist but are not regular files, so both get the same text.
  EXPECT_EQ(error_of(read_media_info(dir.path())), "Choose a file.");
  ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  EXPECT_EQ(error_of(read_media_info(dir / "pipe.wav")), "Choose a file.");
  // A missing path and a dangling link both fail in stat, which follows links, so both give the
  // system's ENOENT text.
  EXPECT_EQ(error_of(read_media_info(dir / "missing.mp4")), "No such file or directory (os error 2)");
  std::filesystem::create_symlink(dir / "missing.mp4", dir / "dangling.mp4");
  EXPECT_EQ(error_of(read_media_info(dir / "dangling.mp4")), "No such file or directory (os error 2)");
}

TEST(ReadMediaInfo, FollowsALinkAndKeepsItsName) {
  TempDir dir;
  // The target has no media extension; the name and kind come from the link, the bytes from the
  // target.
  write_file(dir / "target.bin", mp4_bytes());
  std::filesystem::create_symlink(dir / "target.bin", dir / "link.mov");
  const auto info = read_media_info(dir / "link.mov");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->filename, "link.mov");
  EXPECT_EQ(info->media_kind, kVideo);
  EXPECT_EQ(info->byte_size, mp4_bytes().size());
  EXPECT_EQ(info->duration_seconds, 12.0);
  EXPECT_EQ(info->local_path, (dir / "link.mov").string());
}

// Sparse files at each limit and one byte over; only the headers are read.
TEST(ReadMediaInfo, HoldsEachKindToItsLimit) {
  // Audio stops at 1 GiB and every other kind at 2 GiB, so a pdf one byte over 1 GiB passes, and
  // png or pdf over 2 GiB get the generic text, not the video one.
  const struct {
    const char* name;
    std::uint64_t size;
    std::optional<std::string_view> refusal;
  } cases[] = {
      {"clip.mp4", 2'147'483'648, std::nullopt},       {"clip.mp4", 2'147'483'649, kVideoTooLargeText},
      {"tone.wav", 1'073'741'824, std::nullopt},       {"tone.wav", 1'073'741'825, kAudioTooLargeText},
      {"scan.pdf", 1'073'741'825, std::nullopt},       {"scan.pdf", 2'147'483'649, kFileTooLargeText},
      {"photo.png", 2'147'483'649, kFileTooLargeText},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const auto path = dir / c.name;
    write_file(path, "");
    std::filesystem::resize_file(path, c.size);
    const auto info = read_media_info(path);
    if (c.refusal) {
      EXPECT_EQ(error_of(info), *c.refusal) << c.name << " " << c.size;
    } else {
      ASSERT_TRUE(info) << c.name << " " << c.size;
      EXPECT_EQ(info->byte_size, c.size);
    }
  }
}

TEST(ReadMediaInfo, FindsMoovAfterALargeSparseMdat) {
  TempDir dir;
  // The mdat uses the 64-bit size form, 16 + 1,610,612,736, so one step of the box walk skips the
  // whole gap.
  const std::uint64_t media_bytes = 3ull << 29;  // 1.5 GiB, within the video limit
  const std::string head = box("ftyp", "isom") + be32(1) + "mdat" + be64(16 + media_bytes);
  write_at(dir / "long.mp4", 0, head);
  // The moov starts right where the mdat ends, keeping the file under 2 GiB; 900 units at 30 per
  // second give 30.0 seconds.
  write_at(dir / "long.mp4", head.size() + media_bytes, box("moov", box("mvhd", movie_header_v0(30, 900))));
  const auto info = read_media_info(dir / "long.mp4");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->duration_seconds, 30.0);
}

TEST(MediaInfoJson, WritesTheFieldsInOrderAndLeavesOutTheAbsent) {
  // Quotes in names must come out escaped, and 2^31 bytes as an exact unsigned integer.
  MediaInfo info{.filename = "clip \"1\".mov",
                 .byte_size = 2'147'483'648,
                 .media_kind = "video",
                 .width = 1920,
                 .height = 1080,
                 .duration_seconds = 12.5,
                 .local_path = "/home/me/clip \"1\".mov"};
  EXPECT_EQ(media_info_json(info),
            R"({"filename":"clip \"1\".mov","byteSize":2147483648,"mediaKind":"video",)"
            R"("mimeType":"application/octet-stream","width":1920,"height":1080,"durationSeconds":12.5,)"
            R"("localPath":"/home/me/clip \"1\".mov"})");
  // A NaN duration still keeps its key, written as null, while absent width and height drop
  // theirs.
  info.duration_seconds = std::nan("");
  info.width.reset();
  info.height.reset();
  EXPECT_EQ(media_info_json(info),
            R"({"filename":"clip \"1\".mov","byteSize":2147483648,"mediaKind":"video",)"
            R"("mimeType":"application/octet-stream","durationSeconds":null,"localPath":"/home/me/clip \"1\".mov"})");
  info.duration_seconds = 0.0;
  EXPECT_NE(media_info_json(info).find(R"("durationSeconds":0.0,)"), std::string::npos) << media_info_json(info);
  info.duration_seconds.reset();
  info.local_path = "";
  EXPECT_EQ(media_info_json(info), R"({"filename":"clip \"1\".mov","byteSize":2147483648,"mediaKind":"video",)"
                                   R"("mimeType":"application/octet-stream","localPath":""})");
}

}  // namespace
}  // namespace zd::media
