/*
 * Runs WrittenFileSource on a real file, with the WrittenExtent driven by hand or by a writer
 * thread. The reader must get exactly the written bytes, end cleanly after complete, and fail
 * after abandon unless the file was already complete.
 */
#include "proof_format/src/lib/written_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "proof_format/src/lib/io.h"
#include "proof_format/src/testing/proof_fixture.h"

namespace proof_format {
namespace {

using testing::TempDir;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Everything the source gives until its end or failure; the failure's text, if any.
std::pair<std::string, std::string> read_all(ByteSource& source) {
  std::string all;
  // Seven bytes a read, so reads cut across the writer's 50-byte pieces.
  std::array<std::uint8_t, 7> buffer{};
  for (;;) {
    const auto got = source.read(buffer);
    if (!got) return {all, got.error()};
    if (*got == 0) return {all, ""};
    all.append(reinterpret_cast<const char*>(buffer.data()), *got);
  }
}

TEST(WrittenFileSource, FollowsTheWriterAndEndsWhereTheWholeFileDoes) {
  TempDir dir;
  const auto file = open_file(dir / "growing", O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_TRUE(file);
  WrittenExtent extent;
  std::string expected;
  for (int piece = 0; piece < 200; ++piece) expected += "piece " + std::to_string(piece) + ";";

  std::thread writer([&] {
    for (std::size_t offset = 0; offset < expected.size(); offset += 50) {
      const auto piece = bytes_of(expected).subspan(offset, std::min<std::size_t>(50, expected.size() - offset));
      EXPECT_TRUE(zd::write_all(file->get(), piece));
      // grow follows the write, so every byte the extent counts is already in the file.
      extent.grow(piece.size());
      std::this_thread::yield();
    }
    extent.complete();
  });
  WrittenFileSource source(file->get(), extent);
  const auto [read, failure] = read_all(source);
  writer.join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(read, expected);
}

TEST(WrittenFileSource, AbandonedWritingFailsTheReaderButAWholeFileStaysWhole) {
  TempDir dir;
  const auto file = open_file(dir / "growing", O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_TRUE(file);
  ASSERT_TRUE(zd::write_all(file->get(), bytes_of("begun")));
  {
    WrittenExtent extent;
    extent.grow(5);
    WrittenFileSource source(file->get(), extent);
    std::array<std::uint8_t, 16> buffer{};
    // All five written bytes come at once, though the buffer holds 16.
    EXPECT_EQ(source.read(buffer), 5u);
    // The reader waits past the written bytes until the writer gives up.
    std::thread writer([&] { extent.abandon(); });
    EXPECT_EQ(source.read(buffer), std::unexpected(std::string("The proof package was not written to the end.")));
    writer.join();
  }
  {
    WrittenExtent extent;
    extent.grow(5);
    extent.complete();
    // complete came first, so abandon changes nothing and the source still reads "begun" to its
    // end.
    extent.abandon();
    WrittenFileSource source(file->get(), extent);
    EXPECT_EQ(read_all(source), (std::pair<std::string, std::string>("begun", "")));
  }
}

}  // namespace
}  // namespace proof_format
