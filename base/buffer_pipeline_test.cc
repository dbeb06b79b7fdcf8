/*
 * Checks through the public calls that blocks reach the consumer in queue order, that the first
 * refusal becomes the pipeline's status and stops later blocks, and that a buffer is not refilled
 * before its earlier block is consumed.
 */
#include "base/buffer_pipeline.h"

#include <gtest/gtest.h>

#include <string>

namespace zd {
namespace {

TEST(BufferPipeline, ConsumesInOrderAndStopsAtTheFirstFailure) {
  std::string consumed;
  BufferPipeline pipeline(4, 2, [&](std::span<const std::uint8_t> block) -> Status {
    // The count in the message shows the refusal came after exactly the nine bytes of the three
    // earlier blocks.
    if (block.front() == 'x') return fail("refused " + std::to_string(consumed.size()));
    consumed.append(block.begin(), block.end());
    return {};
  });
  for (const std::string_view block : {"ab", "cde", "fghi", "x", "jk"}) {
    const auto buffer = pipeline.next_buffer();
    std::ranges::copy(block, buffer.begin());
    pipeline.queue(block.size());
  }
  EXPECT_EQ(pipeline.finish(), std::unexpected(std::string("refused 9")));
  // "jk", queued after the refusal, never reached the consumer.
  EXPECT_EQ(consumed, "abcdefghi");
  EXPECT_EQ(pipeline.status(), std::unexpected(std::string("refused 9")));
}

TEST(BufferPipeline, ReusesABufferOnlyOnceConsumed) {
  std::string consumed;
  BufferPipeline pipeline(1, 2, [&](std::span<const std::uint8_t> block) -> Status {
    consumed += static_cast<char>(block.front());
    return {};
  });
  // With two buffers, every third block overwrites the first block's buffer.
  for (char c = 'a'; c <= 'z'; ++c) {
    // With one byte per buffer, any early reuse would overwrite a letter before it was consumed
    // and show up as a wrong letter in the result.
    pipeline.next_buffer()[0] = static_cast<std::uint8_t>(c);
    pipeline.queue(1);
  }
  EXPECT_TRUE(pipeline.finish());
  EXPECT_EQ(consumed, "abcdefghijklmnopqrstuvwxyz");
}

}  // namespace
}  // namespace zd
