/*
 * A loop that fills a buffer across short reads, and a file source whose own buffer serves small
 * reads while reads at least its size bypass it.
 */
#include "proof_format/src/lib/streams.h"

#include <algorithm>

#include "proof_format/src/lib/io.h"

namespace proof_format {

Result<std::size_t> read_exactly(ByteSource& source, std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    auto got = source.read(buffer.subspan(filled));
    if (!got) return got;
    // A read of 0 means the end, so the count answered may be short.
    if (*got == 0) break;
    filled += *got;
  }
  return filled;
}

Result<std::size_t> FileSource::read(std::span<std::uint8_t> buffer) {
  if (begin_ == end_) {
    // With a buffer of 0 bytes this branch is always taken.
    if (buffer.size() >= buffer_.size()) return read_some(fd_, buffer);
    auto got = read_some(fd_, buffer_);
    if (!got) return got;
    begin_ = 0;
    end_ = *got;
  }
  const std::size_t count = std::min(buffer.size(), end_ - begin_);
  std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_), count, buffer.begin());
  begin_ += count;
  return count;
}

Status FileSink::write(std::span<const std::uint8_t> bytes) { return zd::write_all(fd_, bytes); }

}  // namespace proof_format
