/*
 * Makes camera-like JPEG inputs for the catalogue benchmarks by cropping two large photographs at
 * full detail, and caches the results under ZD_PHOTOGRAPH_CACHE so that later runs read them back
 * instead of making them again. Every producer cuts crops in a 4:3 ratio that overlap by half,
 * using crop, and encodes them with write_jpeg. photographic_thumbnails passes each crop through
 * make_thumbnail and saves the numbered results. camera_photos and phone_photograph keep the crops
 * as photos. write_older_photo_catalogue writes an index with thumbnails inline, and average_kb
 * sizes thumbnail sets.
 */
#include "photographs.h"

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "archive/record_writer.h"
#include "thumbnail/test_pictures.h"
#include "thumbnail/thumbnail.h"
#include "thumbnail/thumbnail_format.h"

namespace zd::bench {
namespace {

namespace fs = std::filesystem;

// The cache folder comes from a compile-time definition, so the build must supply
// ZD_PHOTOGRAPH_CACHE.
const fs::path kCache = ZD_PHOTOGRAPH_CACHE;

const std::array<fs::path, 2> kPhotographs = {"/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg",
                                              "/usr/share/backgrounds/mate/abstract/Elephants_3840x2160.jpg"};

// Crops of 4:3, as a camera's, at these multiples of the thumbnail box: each is fitted down by as much.
constexpr std::array<double, 3> kCropScales = {1.25, 1.5, 2.0};

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<RgbImage> read_photograph(const fs::path& path) {
  auto image = testing::decode_picture(read_bytes(path));
  if (!image) std::fprintf(stderr, "%s cannot be read: install mate-backgrounds (scripts/deps.sh --bench)\n",
                           path.c_str());
  return image;
}

// The pixels of a part of the picture, at full detail.
RgbImage crop(const RgbImage& image, std::uint32_t left, std::uint32_t top, std::uint32_t width,
              std::uint32_t height) {
  // The caller must keep the crop inside the image, because rows are copied without bounds checks.
  // Pixels are packed RGB at 3 bytes each.
  RgbImage cut{width, height, {}};
  cut.pixels.reserve(std::size_t{width} * height * 3);
  for (std::uint32_t y = top; y < top + height; ++y) {
    // Byte offset of the row's first pixel; for example y = 2, image width 3840 and left = 100
    // give (2·3840 + 100)·3 = 23340.
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * image.width + left) * 3);
    cut.pixels.insert(cut.pixels.end(), row, row + static_cast<std::ptrdiff_t>(std::size_t{width} * 3));
  }
  return cut;
}

// As a camera writes it: libjpeg's defaults (4:2:0) at `quality`.
bool write_jpeg(const fs::path& path, const RgbImage& image, int quality) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = image.width;
  info.image_height = image.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the colour space must be set before this call.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // libjpeg's API takes non-const row pointers, so the const is cast away for the call.
    auto* row = const_cast<JSAMPLE*>(image.pixels.data() + std::size_t{y} * image.width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // fclose flushes the file, so a failed final write shows up here as false.
  return std::fclose(out) == 0;
}

std::vector<std::vector<std::uint8_t>> cached_thumbnails(const fs::path& cache) {
  std::vector<fs::path> files;
  std::error_code listed;
  // If the folder is missing or cannot be listed, the error code is set and the loop does nothing,
  // so the caller sees an empty result and rebuilds the cache.
  for (const auto& entry : fs::directory_iterator(cache, listed)) {
    if (entry.path().extension() == ".jpg") files.push_back(entry.path());
  }
  // Names are zero-padded to four digits, so the sorted order is the order in which the thumbnails
  // were made.
  std::sort(files.begin(), files.end());
  std::vector<std::vector<std::uint8_t>> thumbnails;
  for (const auto& file : files) thumbnails.push_back(read_bytes(file));
  return thumbnails;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> photographic_thumbnails() {
  const fs::path cache = kCache / "thumbnails";
  // Any .jpg in the folder counts as a complete cache.
  if (auto cached = cached_thumbnails(cache); !cached.empty()) return cached;
  std::vector<std::vector<std::uint8_t>> thumbnails;
  std::error_code made;
  fs::create_directories(cache, made);
  // The scratch crop ends in .jpeg, not .jpg, so cached_thumbnails never picks it up.
  const fs::path picture = cache / "crop.jpeg";
  for (const auto& photograph : kPhotographs) {
    const auto image = read_photograph(photograph);
    if (!image) return {};
    for (const double scale : kCropScales) {
      const auto width = static_cast<std::uint32_t>(kThumbnailBox * scale);
      // For example, a width of 1280 gives a height of 960.
      const std::uint32_t height = width * 3 / 4;
      // Crops overlap by half, so each is a picture of its own.
      for (std::uint32_t top = 0; top + height <= image->height; top += height / 2) {
        for (std::uint32_t left = 0; left + width <= image->width; left += width / 2) {
          if (!write_jpeg(picture, crop(*image, left, top, width, height), 95)) return {};
          thumbnails.push_back(make_thumbnail(picture, "image"));
          char name[32];
          // The number is taken after the push, so the first saved file is 0001.jpg.
          std::snprintf(name, sizeof name, "%04zu.jpg", thumbnails.size());
          testing::write_bytes(cache / name, thumbnails.back());
        }
      }
    }
  }
  fs::remove(picture, made);
  return thumbnails;
}

std::vector<fs::path> camera_photos(std::size_t count) {
  const fs::path cache = kCache / "camera";
  std::error_code there;
  std::vector<fs::path> photos;
  for (std::size_t number = 0; number < count; ++number) {
    // Half named as a phone names its photos, half as a camera.
    char name[40];
    // Even numbers take the phone-style name and odd numbers the camera-style one; for example
    // number 3 gives DSC01003.JPG.
    if (number % 2 == 0) {
      std::snprintf(name, sizeof name, "IMG_202506%02zu_%06zu.jpg", 1 + number % 28, 90000 + number * 137);
    } else {
      std::snprintf(name, sizeof name, "DSC%05zu.JPG", 1000 + number);
    }
    photos.push_back(cache / name);
  }
  // The set is reused only when every named file exists; if the check itself fails, that counts as
  // missing.
  if (std::ranges::all_of(photos, [&](const fs::path& photo) { return fs::exists(photo, there); })) return photos;
  fs::create_directories(cache, there);
  std::size_t made = 0;
  // Widths form the outer loop, so every 1024-wide crop from both photographs is written before
  // any 1280-wide one.
  for (const std::uint32_t width : {1024u, 1280u, 1600u}) {
    const std::uint32_t height = width * 3 / 4;
    for (const auto& photograph : kPhotographs) {
      const auto image = read_photograph(photograph);
      if (!image) return {};
      // Crops overlap by half, so each is a picture of its own.
      for (std::uint32_t top = 0; top + height <= image->height; top += height / 2) {
        for (std::uint32_t left = 0; left + width <= image->width; left += width / 2) {
          if (made == count) return photos;
          // made counts the crops written so far and also picks the next name from the list.
          if (!write_jpeg(photos[made++], crop(*image, left, top, width, height), 93)) return {};
        }
      }
    }
  }
  // An empty list means the crops ran out before count photos were written.
  return made == count ? photos : std::vector<fs::path>{};
}

std::optional<fs::path> phone_photograph() {
  const fs::path path = kCache / "phone.jpg";
  std::error_code there;
  if (fs::exists(path, there)) return path;
  const auto image = read_photograph(kPhotographs[0]);
  if (!image) return std::nullopt;
  fs::create_directories(kCache, there);
  // This crop needs a source of at least 4032 × 3024.
  if (!write_jpeg(path, crop(*image, 0, 0, 4032, 3024), 93)) return std::nullopt;
  return path;
}

bool write_older_photo_catalogue(const fs::path& root, archive::ArchiveIndex index,
                                 const std::vector<std::vector<std::uint8_t>>& thumbnails) {
  std::vector<archive::SharedText> data_urls;
  for (const auto& thumbnail : thumbnails) data_urls.emplace_back(jpeg_data_url(thumbnail));
  for (std::size_t i = 0; i < index.assets.size(); ++i) {
    // Clearing the stored thumbnail leaves only the inline data URL to be written.
    index.assets[i].stored_thumbnail.reset();
    // Thumbnails are assigned in turn; for example, with 5 thumbnails asset 7 gets thumbnail 2.
    index.assets[i].thumbnail_data_url = data_urls[i % data_urls.size()];
  }
  std::error_code made;
  fs::create_directories(root, made);
  std::ofstream out(root / "index.json", std::ios::binary | std::ios::trunc);
  // The serializer hands over pieces of text, which are written to the file as they arrive.
  archive::serialize_index_into(index, [&out](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
  // A stream that failed to open or to write also makes flush report false, so both cases come
  // back as false here.
  if (!out.flush()) {
    std::fprintf(stderr, "%s could not be written\n", (root / "index.json").c_str());
    return false;
  }
  return true;
}

double average_kb(const std::vector<std::vector<std::uint8_t>>& thumbnails) {
  std::size_t bytes = 0;
  for (const auto& thumbnail : thumbnails) bytes += thumbnail.size();
  // An empty set gives 0, so there is no division by zero.
  return thumbnails.empty() ? 0 : static_cast<double>(bytes) / static_cast<double>(thumbnails.size()) / 1024;
}

}  // namespace zd::bench
