// libFuzzer target for the thumbnail path: every input is one file, fitted and encoded by each image reader in turn.
#include <cstddef>
#include <cstdint>

#include "thumbnail/file_stream.h"
#include "thumbnail/fit_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const zd::ImageFormat format : {zd::ImageFormat::kJpeg, zd::ImageFormat::kPng, zd::ImageFormat::kGif}) {
    const zd::FileStream stream = zd::stream_of({data, size});
    if (stream != nullptr) (void)zd::fit_image_to_jpeg(stream.get(), format);
  }
  return 0;
}
