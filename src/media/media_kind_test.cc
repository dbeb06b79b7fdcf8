/*
 * Checks the extension table case by case, including names without a dot, trailing dots and
 * non-ASCII extensions. It also checks the size limits at each boundary, with the refusal text per
 * kind.
 */
#include "media/media_kind.h"

#include <gtest/gtest.h>

namespace zd::media {
namespace {

// The error text, or "" for a value.
template <class T>
std::string kind_error_of(const Result<T>& result) {
  return result ? "" : result.error();
}

TEST(KindFromExtension, ReadsTheTextAfterTheLastDot) {
  // By the dot rule, "png" alone is an image while "a. png" is a document, its four-character
  // extension " png" holding a space; "a.mpeg4" fails on length alone.
  const struct {
    const char* name;
    std::string_view kind;
  } cases[] = {
      {"clip.MOV", kVideo},
      {"a.mp4", kVideo},
      {"a.m4v", kVideo},
      {"a.mkv", kVideo},
      {"a.avi", kVideo},
      {"a.WebM", kVideo},
      {"a.mp3", kAudio},
      {"a.wav", kAudio},
      {"a.m4a", kAudio},
      {"a.aac", kAudio},
      {"a.ogg", kAudio},
      {"a.aif", kAudio},
      {"a.flac", kAudio},
      {"a.aiff", kAudio},
      {"photo.JPG", kImage},
      {"a.png", kImage},
      {"a.gif", kImage},
      {"a.tif", kImage},
      {"a.bmp", kImage},
      {"a.jpeg", kImage},
      {"a.webp", kImage},
      {"a.tiff", kImage},
      {"scan.heic", kImage},
      {"a.PDF", kPdf},
      {"archive.tar.gz", kDocument},
      {"notes.", kDocument},
      {"png", kImage},
      {"mp4", kVideo},
      {".wav", kAudio},
      {"a.apng", kDocument},
      {"a.jfif", kDocument},
      {"a.mpeg4", kDocument},
      {"", kDocument},
      {"a.pn", kDocument},
      {"a.png.txt", kDocument},
      {"a.txt.png", kImage},
      {"a. png", kDocument},
      {"a.p\xC3\xA9g", kDocument},
      {"A.MP4", kVideo},
      {"a.Ogg", kAudio},
  };
  for (const auto& c : cases) EXPECT_EQ(kind_from_extension(c.name), c.kind) << c.name;
}

TEST(SizeLimit, AcceptsTheLimitAndRefusesOneByteMore) {
  // Limits are inclusive: audio accepts 1,073,741,824 bytes and refuses one more, while pdf at
  // that size passes since only audio has the smaller limit.
  const struct {
    std::string_view kind;
    std::uint64_t size;
    std::optional<std::string_view> refusal;
  } cases[] = {
      {kVideo, 2'147'483'648, std::nullopt},       {kVideo, 2'147'483'649, kVideoTooLargeText},
      {kAudio, 1'073'741'824, std::nullopt},       {kAudio, 1'073'741'825, kAudioTooLargeText},
      {kPdf, 1'073'741'825, std::nullopt},         {kPdf, 2'147'483'649, kFileTooLargeText},
      {kImage, 2'147'483'649, kFileTooLargeText},  {kDocument, 2'147'483'648, std::nullopt},
      {"Video", 2'147'483'649, kFileTooLargeText}, {"", 2'147'483'649, kFileTooLargeText},
      {"AUDIO", 1'073'741'825, std::nullopt},      {kVideo, 0, std::nullopt},
      {kAudio, UINT64_MAX, kAudioTooLargeText},
  };
  // Strings that are not exactly "audio" or "video", such as "Video" or "", fall to the generic
  // limit and text; UINT64_MAX is refused without overflow.
  for (const auto& c : cases) {
    const auto checked = check_size_limit(c.kind, c.size);
    if (c.refusal) {
      EXPECT_EQ(kind_error_of(checked), *c.refusal) << c.kind << " " << c.size;
    } else {
      EXPECT_TRUE(checked.has_value()) << c.kind << " " << c.size;
    }
  }
  // Any unknown kind string gets the 2 GiB limit.
  EXPECT_EQ(size_limit_for_kind(kAudio), 1'073'741'824u);
  EXPECT_EQ(size_limit_for_kind("anything"), 2'147'483'648u);
}

}  // namespace
}  // namespace zd::media
