/*
 * Meters a decoder's reads from a FILE against a deadline and a byte limit. Once either one trips,
 * stopped_ stays set and every later read returns nothing.
 */
#include "thumbnail/picture_input.h"

#include <algorithm>
#include <utility>

#include "thumbnail/thumbnail_format.h"

namespace zd {

PictureInput::PictureInput(std::FILE* file, Deadline deadline, PictureClock clock)
    : file_(file),
      deadline_(deadline),
      clock_(std::move(clock)),
      limit_(kBytesBeforeImageDataLimit) {}

void PictureInput::read_at_most(std::uint64_t bytes) {
  // The new limit is `bytes` past what has been read so far, capped at kPictureBytesLimit overall.
  // With a cap of 1000 and 100 already read, asking for 5000 gives min(5000, 900) + 100 = 1000.
  limit_ = bytes_read_ + std::min(bytes, kPictureBytesLimit - std::min(bytes_read_, kPictureBytesLimit));
}

bool PictureInput::late() {
  const Deadline now = clock_ ? clock_() : std::chrono::steady_clock::now();
  if (now > deadline_) stopped_ = true;
  return stopped_;
}

std::size_t PictureInput::read(void* into, std::size_t bytes) {
  if (late()) return 0;
  if (bytes_read_ >= limit_) {
    stopped_ = true;
    return 0;
  }
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, limit_ - bytes_read_));
  const std::size_t got = std::fread(into, 1, wanted, file_);
  bytes_read_ += got;
  return got;
}

}  // namespace zd
