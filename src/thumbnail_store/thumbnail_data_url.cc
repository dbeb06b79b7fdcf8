#include "thumbnail_store/thumbnail_data_url.h"

#include "base/base64.h"

namespace zd {

std::string jpeg_data_url(std::span<const std::uint8_t> bytes) {
  return std::string(kJpegDataUrlPrefix) + base64_encode(bytes);
}

std::optional<std::vector<std::uint8_t>> jpeg_of_data_url(std::string_view data_url) {
  if (!data_url.starts_with(kJpegDataUrlPrefix)) return std::nullopt;
  // The strict decoder takes only the one spelling the encoder writes: padded, no white space, no stray bits.
  return base64_decode(data_url.substr(kJpegDataUrlPrefix.size()));
}

}  // namespace zd
