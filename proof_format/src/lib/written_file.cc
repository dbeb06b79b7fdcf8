/*
 * Lets a reader follow a file while another thread writes it. The writer reports each append, its
 * completion or its abandonment to a WrittenExtent, and WrittenFileSource waits on that extent
 * before each read at its own offset, never past the written bytes.
 */
#include "proof_format/src/lib/written_file.h"

#include <algorithm>

#include "proof_format/src/lib/io.h"

namespace proof_format {

void WrittenExtent::grow(std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    written_ += bytes;
  }
  grown_.notify_all();
}

void WrittenExtent::complete() {
  {
    const std::lock_guard lock(mutex_);
    state_ = State::kComplete;
  }
  grown_.notify_all();
}

void WrittenExtent::abandon() {
  {
    const std::lock_guard lock(mutex_);
    // Abandoning after completion changes nothing, so a reader of a whole file still reaches its
    // end.
    if (state_ == State::kWriting) state_ = State::kAbandoned;
  }
  grown_.notify_all();
}

std::optional<std::uint64_t> WrittenExtent::wait_beyond(std::uint64_t offset) {
  std::unique_lock lock(mutex_);
  // Wakes on growth or on any end of writing. If written_ equals offset once complete, the read
  // below gets count 0, which is the end.
  grown_.wait(lock, [&] { return written_ > offset || state_ != State::kWriting; });
  if (state_ == State::kAbandoned) return std::nullopt;
  return written_;
}

Result<std::size_t> WrittenFileSource::read(std::span<std::uint8_t> buffer) {
  const auto written = extent_.wait_beyond(offset_);
  if (!written) return fail("The proof package was not written to the end.");
  const std::uint64_t count = std::min<std::uint64_t>(buffer.size(), *written - offset_);
  if (count == 0) return 0;
  auto got = read_some_at(fd_, buffer.first(count), offset_);
  if (!got) return got;
  // Written bytes that the file no longer has: it was cut short behind the writer's back.
  if (*got == 0) return fail("The proof package was cut short while it was written.");
  offset_ += *got;
  return got;
}

}  // namespace proof_format
