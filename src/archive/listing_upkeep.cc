#include "archive/listing_upkeep.h"

namespace zd::archive {

namespace {

bool handed_out_lately(const std::filesystem::directory_entry& entry) {
  std::error_code error;
  if (!entry.is_directory(error) || entry.is_symlink(error)) return false;
  const auto age = std::filesystem::file_time_type::clock::now() - entry.last_write_time(error);
  return !error && age >= decltype(age)::zero() && age < kHandedOutPreviewKept;
}

}  // namespace

void remove_previews(const std::filesystem::path& root) {
  std::error_code ignored;
  std::filesystem::remove_all(root / ".preview", ignored);
  const auto previews = root / "preview";
  if (std::filesystem::is_directory(std::filesystem::symlink_status(previews, ignored))) {
    std::error_code walking;
    for (std::filesystem::directory_iterator it(previews, walking), end; !walking && it != end; it.increment(walking)) {
      if (!handed_out_lately(*it)) std::filesystem::remove_all(it->path(), ignored);
    }
  }
  // A link is removed by its own name; a folder only once nothing in it is kept.
  std::filesystem::remove(previews, ignored);
}

}  // namespace zd::archive
