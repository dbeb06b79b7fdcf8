#include "package/zip_reader.h"

#include <string>

#include "package/zip_handles.h"

namespace zd {

std::optional<std::vector<std::uint8_t>> read_zip_entry(std::span<const std::uint8_t> zip, std::string_view name,
                                                        std::size_t max_bytes) {
  constexpr auto missing = std::nullopt;
  const auto archive = open_zip_in_memory(zip);
  if (!archive) return missing;
  const zip_int64_t index = zip_name_locate(archive->get(), std::string(name).c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return missing;

  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive->get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) return missing;
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > max_bytes) return missing;

  const ZipFile file(zip_fopen_index(archive->get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) return missing;
  std::vector<std::uint8_t> data;
  // The declared size may lie: read to the end (where the CRC-32 is checked) but never past the bound.
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
    if (got < 0) return missing;
    if (got == 0) return data;
    if (data.size() + static_cast<std::size_t>(got) > max_bytes) return missing;
    data.insert(data.end(), buffer, buffer + got);
  }
}

}  // namespace zd
