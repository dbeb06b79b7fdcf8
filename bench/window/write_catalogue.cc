// Writes a generated catalogue of ASSETS assets into the default Archive of the data folder that XDG_DATA_HOME
// names, for the window benchmarks to open in the program. Plain, its records are small (no thumbnails); with
// "tagged", every asset also has 3 to 5 tags in tags.json; with "photographs", each asset has a thumbnail the program
// made from a photograph (photographs.h), written inline as before the thumbnail store and then loaded once by the
// program, as its first start after an update would.
// Usage: window_catalogue_writer ASSETS [photographs | tagged]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "archive/index_repairs.h"
#include "archive/record_writer.h"
#include "archive/tags_file.h"
#include "../generated_catalogue.h"
#include "../photographs.h"
#include "util/atomic_file.h"

namespace {

bool write_photo_catalogue(const std::filesystem::path& root, std::size_t count) {
  const auto thumbnails = zd::bench::photographic_thumbnails();
  if (thumbnails.empty()) return false;
  std::printf("thumbnails: %zu made by the program from crops of photographs, %.1f KB on average, reused in turn\n",
              thumbnails.size(), zd::bench::average_kb(thumbnails));
  auto index = zd::bench::generated_catalogue(count, 0);
  zd::archive::repair_index(index);
  if (!zd::bench::write_older_photo_catalogue(root, std::move(index), thumbnails)) return false;
  std::lock_guard lock(zd::archive::INDEX_LOCK);
  const auto loaded = zd::archive::load_index(root);
  if (!loaded) std::fprintf(stderr, "%s\n", loaded.error().c_str());
  return loaded.has_value();
}

bool write_small_records(const std::filesystem::path& root, std::size_t count, bool tagged) {
  auto index = zd::bench::generated_catalogue(count, 0);
  zd::archive::repair_index(index);
  std::error_code made;
  std::filesystem::create_directories(root, made);
  auto written = zd::write_atomic(root / "index.json", zd::archive::serialize_index(index));
  if (written && tagged) written = zd::write_atomic(root / zd::archive::kTagsFileName, zd::bench::generated_tags(index));
  if (!written) std::fprintf(stderr, "%s\n", written.error().c_str());
  return written.has_value();
}

}  // namespace

int main(int argc, char** argv) {
  const bool photographs = argc == 3 && std::string_view(argv[2]) == "photographs";
  const bool tagged = argc == 3 && std::string_view(argv[2]) == "tagged";
  if ((argc != 2 && !photographs && !tagged) || std::getenv("XDG_DATA_HOME") == nullptr) {
    std::fputs("usage: XDG_DATA_HOME=FOLDER window_catalogue_writer ASSETS [photographs | tagged]\n", stderr);
    return 2;
  }
  const auto root = zd::archive::archive_root();
  if (!root) {
    std::fprintf(stderr, "%s\n", root.error().c_str());
    return 1;
  }
  const std::size_t count = std::stoul(argv[1]);
  if (!(photographs ? write_photo_catalogue(*root, count) : write_small_records(*root, count, tagged))) return 1;
  std::printf("catalogue written: %s\n", (*root / "index.json").c_str());
  return 0;
}
