// Writes a generated catalogue of ASSETS assets into the default Archive of the data folder that XDG_DATA_HOME
// names, for the window benchmarks to open in the program. Without pictures its records are small (no
// thumbnails); with pictures, each asset's thumbnail is the one the program makes from the next picture in turn,
// kept in the Archive's thumbnail store.
// Usage: window_catalogue_writer ASSETS [PICTURE...]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archive_root.h"
#include "archive/index_repairs.h"
#include "archive/record_writer.h"
#include "../generated_catalogue.h"
#include "thumbnail/thumbnail.h"
#include "thumbnail_store/thumbnail_store.h"
#include "util/atomic_file.h"

namespace {

bool write_thumbnails(const std::filesystem::path& root, zd::archive::ArchiveIndex& index,
                      const std::vector<std::filesystem::path>& pictures) {
  std::vector<std::vector<std::uint8_t>> thumbnails;
  std::size_t bytes = 0;
  for (const auto& picture : pictures) bytes += thumbnails.emplace_back(zd::make_thumbnail(picture, "image")).size();
  std::printf("thumbnails made by the program from %zu pictures: %.1f KB on average\n", pictures.size(),
              static_cast<double>(bytes) / static_cast<double>(pictures.size()) / 1024);
  for (std::size_t i = 0; i < index.assets.size(); ++i) {
    auto& asset = index.assets[i];
    auto version = zd::write_stored_thumbnail(root, asset.id, thumbnails[i % thumbnails.size()],
                                              zd::ThumbnailFlush::kByCaller);
    if (!version) return false;
    asset.stored_thumbnail = std::move(*version);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::getenv("XDG_DATA_HOME") == nullptr) {
    std::fputs("usage: XDG_DATA_HOME=FOLDER window_catalogue_writer ASSETS [PICTURE...]\n", stderr);
    return 2;
  }
  auto index = zd::bench::generated_catalogue(std::stoul(argv[1]), 0);
  zd::archive::repair_index(index);
  const auto root = zd::archive::archive_root();
  if (!root) {
    std::fprintf(stderr, "%s\n", root.error().c_str());
    return 1;
  }
  std::error_code made;
  std::filesystem::create_directories(*root, made);
  const std::vector<std::filesystem::path> pictures(argv + 2, argv + argc);
  if (!pictures.empty() && !write_thumbnails(*root, index, pictures)) {
    std::fprintf(stderr, "the thumbnails could not be written under %s\n", root->c_str());
    return 1;
  }
  if (auto written = zd::write_atomic(*root / "index.json", zd::archive::serialize_index(index)); !written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  std::printf("catalogue written: %s\n", (*root / "index.json").c_str());
  return 0;
}
