// Writes the generated catalogue (ASSETS assets with THUMBNAIL_BYTES thumbnails) into the default Archive of the
// data folder that XDG_DATA_HOME names, for the window benchmarks to open in the program.
// Usage: window_catalogue_writer ASSETS THUMBNAIL_BYTES
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "archive/archive_root.h"
#include "archive/index_repairs.h"
#include "archive/record_writer.h"
#include "../generated_catalogue.h"
#include "util/atomic_file.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::getenv("XDG_DATA_HOME") == nullptr) {
    std::fputs("usage: XDG_DATA_HOME=FOLDER window_catalogue_writer ASSETS THUMBNAIL_BYTES\n", stderr);
    return 2;
  }
  auto index = zd::bench::generated_catalogue(std::stoul(argv[1]), std::stoul(argv[2]));
  zd::archive::repair_index(index);
  const auto root = zd::archive::archive_root();
  if (!root) {
    std::fprintf(stderr, "%s\n", root.error().c_str());
    return 1;
  }
  std::error_code made;
  std::filesystem::create_directories(*root, made);
  if (auto written = zd::write_atomic(*root / "index.json", zd::archive::serialize_index(index)); !written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  std::printf("%s\n", (*root / "index.json").c_str());
  return 0;
}
