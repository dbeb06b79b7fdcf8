// libFuzzer target for the header readers: every input is one file, read by each reader in turn.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "base/file_descriptor.h"
#include "media/durations.h"
#include "media/image_size.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zd::FileDescriptor file(::memfd_create("media-fuzz", MFD_CLOEXEC));
  if (!file.valid() || ::write(file.get(), data, size) != static_cast<ssize_t>(size)) return 0;
  (void)zd::media::png_size(file.get());
  (void)zd::media::gif_size(file.get());
  (void)zd::media::jpeg_size(file.get());
  (void)zd::media::wav_duration(file.get());
  (void)zd::media::mp4_duration(file.get(), 0, size);
  return 0;
}
