/*
 * Opens zip bytes only after sole_zip_directory accepts a single directory, then reads named
 * entries through libzip with a cap on the bytes inflated. open must succeed before any read, and
 * every read shares the one archive it keeps.
 */
#include "package/zip_reader.h"

#include <string>

#include "package/zip_directory.h"

namespace zd {

std::optional<ZipReader> ZipReader::open(std::span<const std::uint8_t> zip, std::uint64_t max_entries) {
  const auto directory = sole_zip_directory(zip, max_entries);
  if (!directory) return std::nullopt;
  auto archive = open_zip_in_memory(zip);
  if (!archive) return std::nullopt;
  const zip_int64_t count = zip_get_num_entries(archive->get(), 0);
  // libzip must count exactly the entries the checked directory holds; any difference means libzip
  // read a directory other than the one checked.
  if (count < 0 || static_cast<std::uint64_t>(count) != directory->entries) return std::nullopt;
  return ZipReader(std::move(*archive));
}

std::expected<std::vector<std::uint8_t>, ZipReader::Fault> ZipReader::read(std::string_view name,
                                                                           std::size_t max_bytes) const {
  const auto missing = std::unexpected(Fault::kMissing);
  const auto too_large = std::unexpected(Fault::kTooLarge);
  const zip_int64_t index = zip_name_locate(archive_.get(), std::string(name).c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return missing;

  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) return missing;
  // A declared size over the bound fails early, without inflating anything; when no size is valid,
  // only the loop below enforces the bound.
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > max_bytes) return too_large;

  const ZipFile file(zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) return missing;
  std::vector<std::uint8_t> data;
  // The declared size may lie: read to the end (where the CRC-32 is checked) but never past the bound.
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
    if (got < 0) return missing;
    if (got == 0) return data;
    if (data.size() + static_cast<std::size_t>(got) > max_bytes) return too_large;
    data.insert(data.end(), buffer, buffer + got);
  }
}

}  // namespace zd
