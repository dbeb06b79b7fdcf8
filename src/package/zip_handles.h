#pragma once

#include <zip.h>

#include <cstdint>
#include <memory>
#include <span>

#include "base/result.h"

namespace zd {

struct ZipArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipArchiveCloser>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

// A zip read from bytes in memory, which are not copied and must outlive it; libzip's text when it is no zip.
Result<ZipArchive> open_zip_in_memory(std::span<const std::uint8_t> bytes);

}  // namespace zd
