#include "package/zip_reader.h"

#include <zip.h>

#include <memory>
#include <string>

namespace zd {
namespace {

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::unique_ptr<zip_t, ArchiveCloser> open_archive(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr && source != nullptr) zip_source_free(source);
  zip_error_fini(&error);
  return std::unique_ptr<zip_t, ArchiveCloser>(archive);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, ZipReadFailure> read_zip_entry(std::span<const std::uint8_t> zip,
                                                                        std::string_view name, std::size_t max_bytes) {
  const auto missing = std::unexpected(ZipReadFailure::kMissing);
  const auto archive = open_archive(zip);
  if (!archive) return missing;
  const zip_int64_t index = zip_name_locate(archive.get(), std::string(name).c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return missing;

  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) return missing;
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > max_bytes) return std::unexpected(ZipReadFailure::kTooLarge);

  const std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) return missing;
  std::vector<std::uint8_t> data;
  // The declared size may lie: read to the end (where the CRC-32 is checked) but never past the bound.
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
    if (got < 0) return missing;
    if (got == 0) return data;
    if (data.size() + static_cast<std::size_t>(got) > max_bytes) return std::unexpected(ZipReadFailure::kTooLarge);
    data.insert(data.end(), buffer, buffer + got);
  }
}

}  // namespace zd
