/*
 * Tests the WAVE and ISO media duration readers against files built in memory. Each table row
 * pairs the bytes of one file with the seconds expected, or none. The rows cover walking chunks
 * and boxes, truncated headers, zero divisors, sizes that overrun or wrap, the caller's byte
 * range, and the 100,000-step cap on each walk.
 */
#include "media/durations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "media/testing/media_bytes.h"

namespace zd::media {
namespace {

using namespace testing;

// A bare data chunk header with no body: the reader divides the declared size, so a test can claim
// up to 0xFFFFFFFF data bytes without writing them.
std::string data_header(std::uint32_t size) { return "data" + le32(size); }

TEST(WavDuration, WalksTheChunks) {
  // A byte rate of 176,400 per second, so 1,764,000 data bytes give 10 seconds and 88,200 give
  // 0.5.
  const std::string fmt = riff_chunk("fmt ", wave_format(176'400));
  // Rows worth noting: a later fmt replaces an earlier one (2000 / 1000 = 2 s), a data chunk
  // before any fmt gives none, the RIFF size field is ignored, and a zero byte rate or zero data
  // size gives none rather than a duration.
  const struct {
    const char* label;
    std::string bytes;
    std::optional<double> seconds;
  } cases[] = {
      {"ten seconds", wave_file(fmt + data_header(1'764'000)), 10.0},
      {"odd chunk skipped with its pad byte", wave_file(fmt + riff_chunk("LIST", "INFOabc") + data_header(1'764'000)),
       10.0},
      {"odd chunk before fmt", wave_file(riff_chunk("JUNK", "x") + fmt + data_header(88'200)), 0.5},
      {"longer fmt body", wave_file(riff_chunk("fmt ", wave_format(1000) + std::string(10, 'e')) + data_header(3000)),
       3.0},
      {"second fmt wins", wave_file(fmt + riff_chunk("fmt ", wave_format(1000)) + data_header(2000)), 2.0},
      {"short fmt keeps the rate", wave_file(riff_chunk("fmt ", std::string(14, '\x10')) + data_header(10)),
       std::nullopt},
      {"data before fmt", wave_file(data_header(1'764'000) + fmt), std::nullopt},
      {"byte rate zero", wave_file(riff_chunk("fmt ", wave_format(0)) + data_header(100)), std::nullopt},
      {"empty data", wave_file(fmt + data_header(0)), std::nullopt},
      {"no data chunk", wave_file(fmt), std::nullopt},
      {"not riff", "RIFX" + wave_file(fmt + data_header(10)).substr(4), std::nullopt},
      {"not wave", wave_file(fmt + data_header(10)).replace(8, 4, "AVI "), std::nullopt},
      {"riff size not looked at", wave_file(fmt + data_header(176'400)).replace(4, 4, le32(0)), 1.0},
      {"truncated riff header", wave_file("").substr(0, 11), std::nullopt},
      {"truncated chunk header", wave_file(fmt + "dat"), std::nullopt},
      {"truncated fmt body", wave_file("fmt " + le32(16) + wave_format(176'400).substr(0, 12)), std::nullopt},
      // A declared size never sizes a buffer: the body is sought over and the walk ends at the file's end.
      {"fmt declaring 4 GiB", wave_file("fmt " + le32(0xFFFF'FFFF) + wave_format(176'400) + data_header(10)),
       std::nullopt},
      {"largest data", wave_file(fmt + data_header(0xFFFF'FFFF)), 4294967295.0 / 176'400},
  };
  // Each row is read from its own file made by memory_file, so no row sees another's bytes.
  for (const auto& c : cases) {
    const auto file = memory_file(c.bytes);
    // The label names the failing row, since every row shares this one expectation.
    EXPECT_EQ(wav_duration(file.get()), c.seconds) << c.label;
  }
}

TEST(WavDuration, GivesUpAfter100000Chunks) {
  const std::string fmt = riff_chunk("fmt ", wave_format(176'400));
  // Empty JUNK chunks, each only a chunk header, pad the walk's step count cheaply.
  const auto junk = [](int count) {
    std::string chunks;
    for (int i = 0; i < count; ++i) chunks += riff_chunk("JUNK", "");
    return chunks;
  };
  // The "data" header is the walk's 100,000th chunk, then its 100,001st.
  const auto within = memory_file(wave_file(junk(99'998) + fmt + data_header(176'400)));
  // 99,998 JUNK chunks, the fmt and the data header make 100,000 chunks, the most the walk reads.
  EXPECT_EQ(wav_duration(within.get()), 1.0);
  const auto beyond = memory_file(wave_file(junk(99'999) + fmt + data_header(176'400)));
  // One more JUNK pushes the data header to the 100,001st chunk, so the walk stops before it.
  EXPECT_EQ(wav_duration(beyond.get()), std::nullopt);
}

// The path overload opens the file itself, and a path that cannot be opened gives none.
TEST(WavDuration, OpensThePath) { EXPECT_EQ(wav_duration("/nonexistent/tone.wav"), std::nullopt); }

// Walks the whole buffer: start 0, end at its size.
std::optional<double> mp4_of(const std::string& bytes) {
  const auto file = memory_file(bytes);
  return mp4_duration(file.get(), 0, bytes.size());
}

TEST(Mp4Duration, WalksTheBoxes) {
  const std::string ftyp = box("ftyp", "isom\0\0\2\0isomiso2mp41");
  // Time scale 1000 and duration 5000 give 5000 / 1000 = 5 seconds.
  const std::string mvhd0 = box("mvhd", movie_header_v0(1000, 5000));
  // The 64-bit header form with time scale 600 and duration 7200 gives 12 seconds.
  const std::string mvhd1 = box("mvhd", movie_header_v1(600, 7200));
  // A trak holding a zeroed tkhd, a box the walk must step over rather than read.
  const std::string trak = box("trak", box("tkhd", std::string(84, '\0')));
  // Rows worth noting: only the first moov is searched, a moov claiming more than the file still
  // finds its mvhd, a v0 body reads at 20 bytes but not 19, a v1 body fails at 31, and a box of
  // size 0 before the moov gives none.
  const struct {
    const char* label;
    std::string bytes;
    std::optional<double> seconds;
  } cases[] = {
      {"version 0", ftyp + box("moov", mvhd0 + trak), 5.0},
      {"version 1", ftyp + box("moov", mvhd1), 12.0},
      {"after other boxes in moov", ftyp + box("moov", trak + box("udta", "x") + mvhd1), 12.0},
      {"moov after mdat", ftyp + box("mdat", std::string(5000, '\0')) + box("moov", mvhd0), 5.0},
      {"64-bit boxes",
       ftyp + large_box("mdat", std::string(100, '\0')) +
           large_box("moov", large_box("mvhd", movie_header_v1(600, 7200))),
       12.0},
      {"mvhd at the top level", ftyp + mvhd0, 5.0},
      {"moov inside moov", box("moov", box("moov", mvhd0)), 5.0},
      {"duration zero", box("moov", box("mvhd", movie_header_v0(1000, 0))), 0.0},
      {"time scale zero", box("moov", box("mvhd", movie_header_v1(0, 7200))), std::nullopt},
      {"largest v1 duration", box("moov", box("mvhd", movie_header_v1(1, UINT64_MAX))), 18446744073709551615.0},
      {"version 2", box("moov", box("mvhd", "\2" + movie_header_v1(600, 7200).substr(1))), std::nullopt},
      {"v0 body of 19 bytes", box("moov", box("mvhd", movie_header_v0(1000, 5000).substr(0, 19))), std::nullopt},
      {"v0 body of 20 bytes", box("moov", box("mvhd", movie_header_v0(1000, 5000).substr(0, 20))), 5.0},
      {"v1 body of 31 bytes", box("moov", box("mvhd", movie_header_v1(600, 7200).substr(0, 31))), std::nullopt},
      {"empty mvhd", box("moov", box("mvhd", "")), std::nullopt},
      {"mvhd cut by the file's end", box("moov", mvhd0).substr(0, 30), std::nullopt},
      {"first moov decides", ftyp + box("moov", trak) + box("moov", mvhd0), std::nullopt},
      {"no moov", ftyp + box("free", "abc"), std::nullopt},
      {"box of size 0 before moov", ftyp + be32(0) + "mdat" + box("moov", mvhd0), std::nullopt},
      {"box smaller than its header", ftyp + be32(7) + "free" + box("moov", mvhd0), std::nullopt},
      {"64-bit size smaller than its header", ftyp + be32(1) + "free" + be64(15) + box("moov", mvhd0), std::nullopt},
      {"64-bit size cut off", ftyp + be32(1) + "free" + be32(0), std::nullopt},
      {"box past the end", ftyp + box("free", "").replace(0, 4, be32(1000)) + box("moov", mvhd0), std::nullopt},
      {"offset overflow", ftyp + be32(1) + "free" + be64(UINT64_MAX) + box("moov", mvhd0), std::nullopt},
      {"moov larger than the file", ftyp + be32(0x7000'0000) + "moov" + mvhd0, 5.0},
      {"moov too small for a box header", ftyp + be32(8 + 4) + "moov" + mvhd0, std::nullopt},
      {"fewer than 8 bytes", std::string("\0\0\0\x08moo", 7), std::nullopt},
      {"empty", "", std::nullopt},
  };
  // Each row's bytes fill the range from 0 to their size.
  for (const auto& c : cases) EXPECT_EQ(mp4_of(c.bytes), c.seconds) << c.label;
}

TEST(Mp4Duration, StaysWithinItsRange) {
  // The free box is 12 bytes, 8 of header and 4 of body, so the moov starts at offset 12; 25 / 10
  // gives 2.5 seconds.
  const std::string bytes = box("free", "abcd") + box("moov", box("mvhd", movie_header_v0(10, 25)));
  const auto file = memory_file(bytes);
  EXPECT_EQ(mp4_duration(file.get(), 0, bytes.size()), 2.5);
  EXPECT_EQ(mp4_duration(file.get(), 0, 12 + 7), std::nullopt);  // no room for the moov's header
  // Starting at 12 skips the free box and begins on the moov header.
  EXPECT_EQ(mp4_duration(file.get(), 12, bytes.size()), 2.5);
  // A start past the end gives none.
  EXPECT_EQ(mp4_duration(file.get(), bytes.size(), 0), std::nullopt);
  // A range at the top of uint64 gives none instead of wrapping its offsets.
  EXPECT_EQ(mp4_duration(file.get(), UINT64_MAX - 4, UINT64_MAX), std::nullopt);
}

// Nested "moov" boxes narrow the walk one level at a time: no depth exhausts the stack, and the walk ends
// after 100,000 boxes.
TEST(Mp4Duration, WalksDeepNestingInALoop) {
  // Each moov's 32-bit size covers its own header, every header inside it and the mvhd: at depth 2
  // the outer size is 16 plus the mvhd's size, the inner 8 plus it.
  const auto nested = [](int depth) {
    const std::string mvhd = box("mvhd", movie_header_v0(4, 10));
    std::string bytes;
    for (int level = 0; level < depth; ++level)
      bytes += be32(static_cast<std::uint32_t>(8 * (depth - level) + mvhd.size())) + "moov";
    return bytes + mvhd;
  };
  // 99,999 moov boxes and the mvhd make 100,000 boxes, within the cap.
  EXPECT_EQ(mp4_of(nested(99'999)), 2.5);
  // 100,000 moov boxes put the mvhd at box 100,001, past the cap.
  EXPECT_EQ(mp4_of(nested(100'000)), std::nullopt);
  EXPECT_EQ(mp4_of(nested(300'000)), std::nullopt);
}

TEST(Mp4Duration, FindsMoovAfterALargeSparseMdat) {
  // 3 GiB, beyond a 32-bit box size, so the mdat uses the 64-bit form: size field 1, then a 64-bit
  // size counting its 16-byte header.
  const std::uint64_t media_bytes = 3ull << 30;
  const std::string head = box("ftyp", "isom") + be32(1) + "mdat" + be64(16 + media_bytes);
  const std::string moov = box("moov", box("mvhd", movie_header_v1(600, 7200)));
  const auto file = memory_file(head);
  // Writing the moov 3 GiB past the header grows the file without building the gap in memory.
  ASSERT_EQ(::pwrite(file.get(), moov.data(), moov.size(), static_cast<off_t>(head.size() + media_bytes)),
            static_cast<ssize_t>(moov.size()));
  // The mp4 walk must seek over the mdat by its 64-bit size to reach the moov.
  EXPECT_EQ(mp4_duration(file.get(), 0, head.size() + media_bytes + moov.size()), 12.0);
}

}  // namespace
}  // namespace zd::media
