/*
 * Unit tests for the request-side pieces the player relies on: parsing a head, routing its target,
 * reading a Range value, and choosing a MIME type from a path and, for served files, from the
 * asset kind and the first bytes. Each table-driven test prints its input on failure, so a broken
 * row is easy to find.
 */
#include <gtest/gtest.h>

#include "playback/byte_range.h"
#include "playback/mime_type.h"
#include "playback/request_head.h"

namespace zd {
namespace {

TEST(RequestHead, ReadsMethodTargetAndTheFirstRangeHeader) {
  const RequestHead head = parse_request_head(
      "GET /p/ab HTTP/1.1\r\nHost: x\r\nX-Range: bytes=1-2\r\nrAnGe:  bytes=5-9 \r\nRange: bytes=0-\r\n\r\n");
  EXPECT_EQ(head.method, "GET");
  EXPECT_EQ(head.target, "/p/ab");
  // X-Range does not match because the whole name before the colon must be "range"; the later
  // "Range: bytes=0-" is never reached because parsing stops at the first match, and the value's
  // surrounding spaces are trimmed.
  EXPECT_EQ(head.range, "bytes=5-9");
}

TEST(RequestHead, CutOrOddHeadsParseAsFarAsTheyGo) {
  // An empty input still yields a head, with an empty method and target and no range.
  EXPECT_EQ(parse_request_head("").method, "");
  EXPECT_EQ(parse_request_head("GET").target, "");
  // Any white space separates the words; the version and more words are ignored.
  const RequestHead spaced = parse_request_head("  HEAD\t/health  HTTP/1.1 extra\r\n");
  EXPECT_EQ(spaced.method, "HEAD");
  EXPECT_EQ(spaced.target, "/health");
  // A head that is cut in a header line still has its range, and a line without a colon is no header.
  EXPECT_EQ(parse_request_head("GET / HTTP/1.1\r\nrange\r\nRange: bytes=1-").range, "bytes=1-");
  // The name "Ranges" is not "range", so no value is taken.
  EXPECT_FALSE(parse_request_head("GET / HTTP/1.1\r\nRanges: bytes=1-\r\n\r\n").range.has_value());
  // Invalid UTF-8 is replaced, so the target no longer matches anything.
  EXPECT_EQ(parse_request_head("GET /p/a\xFF HTTP/1.1\r\n\r\n").target, "/p/a\xEF\xBF\xBD");
}

TEST(RequestHead, RoutesOnlyTheExactTargets) {
  using Kind = PlayerRoute::Kind;
  EXPECT_EQ(route_player_target("/health").kind, Kind::Health);
  EXPECT_EQ(route_player_target("/health/").kind, Kind::NotFound);
  EXPECT_EQ(route_player_target("/p/").kind, Kind::NotFound);
  EXPECT_EQ(route_player_target("/p/xyz").kind, Kind::NotFound);
  EXPECT_EQ(route_player_target("/p/0aF9?t=1").kind, Kind::NotFound);
  // An absolute-form target fails the "/p/" prefix test, since routing compares the raw text.
  EXPECT_EQ(route_player_target("http://127.0.0.1:47631/p/ab").kind, Kind::NotFound);
  const PlayerRoute file = route_player_target("/p/0aF9");
  EXPECT_EQ(file.kind, Kind::File);
  EXPECT_EQ(file.token, "0aF9");
}

// One row of the range table: the header value or none, the file size, and the variant
// parse_byte_range must return.
struct RangeCase {
  std::optional<std::string_view> value;
  std::uint64_t size;
  RangeRequest expected;
};

TEST(ByteRange, ServesOnlySingleForwardRanges) {
  // With a size of 1000, "bytes=990-5000" is cut to 999, a suffix such as "-100" is refused, and
  // so are lists, spaces inside, a capital "Bytes", numbers past 2^64-1 and any range of an empty
  // file.
  const RangeCase cases[] = {
      {std::nullopt, 1000, NoRange{}},
      {"bytes=0-", 1000, ByteRange{0, 999}},
      {"bytes=990-5000", 1000, ByteRange{990, 999}},
      {" bytes=+5-+7 ", 1000, ByteRange{5, 7}},
      {"bytes=999-999", 1000, ByteRange{999, 999}},
      {"bytes=0-18446744073709551615", 1000, ByteRange{0, 999}},
      {"bytes=1000-", 1000, UnusableRange{}},
      {"bytes=-100", 1000, UnusableRange{}},
      {"bytes=5-2", 1000, UnusableRange{}},
      {"bytes=0-1,5-6", 1000, UnusableRange{}},
      {"bytes=", 1000, UnusableRange{}},
      {"bytes=5", 1000, UnusableRange{}},
      {"Bytes=0-", 1000, UnusableRange{}},
      {"items=0-", 1000, UnusableRange{}},
      {"bytes=+-5", 1000, UnusableRange{}},
      {"bytes=0-+", 1000, UnusableRange{}},
      {"bytes=-0-5", 1000, UnusableRange{}},
      {"bytes= 0-5", 1000, UnusableRange{}},
      {"bytes=0 -5", 1000, UnusableRange{}},
      {"bytes=18446744073709551616-", 1000, UnusableRange{}},
      {"bytes=0-18446744073709551616", 1000, UnusableRange{}},
      {"bytes=0-", 0, UnusableRange{}},
  };
  for (const RangeCase& c : cases) {
    // value_or labels the no-header row "(none)" in the failure message.
    EXPECT_EQ(parse_byte_range(c.value, c.size), c.expected) << c.value.value_or("(none)") << " of " << c.size;
  }
}

TEST(MimeType, FollowsTheLastExtensionInAnyCase) {
  // Only the text after the last dot counts, in any case, so "report.docx.html" is HTML and
  // "a.html.zip" is octets; a dot in a folder name, or a name that is not valid UTF-8, also gives
  // octets.
  const std::pair<const char*, std::string_view> cases[] = {
      {"/a/clip.MP4", "video/mp4"},
      {"clip.m4v", "video/mp4"},
      {"clip.mov", "video/quicktime"},
      {"clip.qt", "video/quicktime"},
      {"clip.webm", "video/webm"},
      {"song.mp3", "audio/mpeg"},
      {"song.m4a", "audio/mp4"},
      {"song.aac", "audio/mp4"},
      {"song.wav", "audio/wav"},
      {"a.jpg", "image/jpeg"},
      {"a.JPEG", "image/jpeg"},
      {"a.png", "image/png"},
      {"a.gif", "image/gif"},
      {"a.webp", "image/webp"},
      {"a.pdf", "application/pdf"},
      {"page.htm", "text/html; charset=utf-8"},
      {"report.docx.html", "text/html; charset=utf-8"},
      {"a.txt", "text/plain; charset=utf-8"},
      {"a.text", "text/plain; charset=utf-8"},
      {"a.md", "text/plain; charset=utf-8"},
      {"a.csv", "text/plain; charset=utf-8"},
      {"a.html.zip", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {"a.", "application/octet-stream"},
      {"/folder.mp4/file", "application/octet-stream"},
      {"caf\xE9.mp4", "application/octet-stream"},  // not valid UTF-8
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(player_mime_type(path), type) << path;
}

TEST(ServedMimeType, IsTheExtensionsTypeOnlyWithinTheKindAndWithItsSignature) {
  using namespace std::string_view_literals;
  // Views the test text as raw bytes, standing for the first bytes of the file, without copying.
  const auto bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  const std::string_view octets = "application/octet-stream";
  // The extension's type is kept only when it belongs to the stated kind and the first bytes carry
  // the format's signature: a PDF stated as a document, a two-byte JPEG start, or RIFF bytes
  // holding WAVE all fall back to octets. Video and audio rows pass empty bytes, so there the
  // extension and the kind decide.
  const struct {
    const char* name;
    std::string_view kind;
    std::string_view first;
    std::string_view type;
  } cases[] = {
      {"a.pdf", "pdf", "%PDF-1.4", "application/pdf"},
      {"a.pdf", "pdf", "<html>", octets},
      {"a.pdf", "document", "%PDF-1.4", octets},
      {"a.html", "pdf", "%PDF-1.4", octets},
      {"a.html", "document", "<html>", "text/html; charset=utf-8"},
      {"a.JPG", "image", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"a.jpg", "image", "\xFF\xD8", octets},
      {"a.png", "image", "\x89PNG\r\n\x1A\n", "image/png"},
      {"a.gif", "image", "GIF89a", "image/gif"},
      {"a.webp", "image", "RIFF\x10\0\0\0WEBPVP8 "sv, "image/webp"},
      {"a.webp", "image", "RIFF\x10\0\0\0WAVE"sv, octets},
      {"a.mov", "video", "", "video/quicktime"},
      {"a.mov", "audio", "", octets},
      {"a.wav", "audio", "", "audio/wav"},
      {"a.mkv", "video", "", octets},
  };
  for (const auto& c : cases) EXPECT_EQ(served_mime_type(c.name, c.kind, bytes(c.first)), c.type) << c.name << " " << c.kind;
}

}  // namespace
}  // namespace zd
