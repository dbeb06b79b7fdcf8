/*
 * Loads and saves locations.json in the data folder. The save creates the folder first and then
 * writes the whole file atomically.
 */
#include "archive/locations.h"

#include "base/system_error.h"
#include "util/atomic_file.h"
#include "util/read_file.h"

namespace zd::archive {

std::mutex LOCATIONS_LOCK;

Result<LocationFile> load_locations(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = data_dir / kLocationsFileName;
  std::error_code ec;
  // An error from the check also counts as no file, so defaults are answered instead of an error.
  if (!std::filesystem::is_regular_file(path, ec)) return LocationFile{};
  auto text = read_text_file(path);
  if (!text) return fail(std::move(text.error()));
  return parse_locations(*text);
}

Status save_locations(const std::filesystem::path& data_dir, const LocationFile& file) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return fail(system_error_text(ec));
  return write_atomic(data_dir / kLocationsFileName, serialize_locations(file));
}

}  // namespace zd::archive
