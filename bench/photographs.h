#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "archive/records.h"

namespace zd::bench {

// Photographs for the catalogue benchmarks, cut from the largest photographs of mate-backgrounds (a canvas shot at
// 5640 x 3172 and at 3840 x 2160, fine grain throughout: as much detail per pixel as a camera's photo), made once
// and kept in the build folder for later runs.

// The thumbnails the program makes (make_thumbnail) from crops of those photographs at full detail, each crop a
// camera-like JPEG of its own. Empty, with the reason on stderr, when no photograph can be read.
std::vector<std::vector<std::uint8_t>> photographic_thumbnails();

// Their average size in KB (1024 bytes).
double average_kb(const std::vector<std::vector<std::uint8_t>>& thumbnails);

// `count` camera-like photos, each a crop of 4:3 of those photographs at full detail, 1024 x 768 to 1600 x 1200, as a
// camera writes them (4:2:0, quality 93), named as cameras and phones name theirs; none when they cannot be made.
std::vector<std::filesystem::path> camera_photos(std::size_t count);

// A phone-sized photograph of about 5 MB (4032 x 3024, 4:2:0) cut from the same; none when it cannot be made.
std::optional<std::filesystem::path> phone_photograph();

// `index` written as index.json of `root` the way the program wrote it before the thumbnail store: each asset's
// thumbnail inline as its data URL, the thumbnails taken in turn. False (with the reason on stderr) when it could not
// be.
bool write_older_photo_catalogue(const std::filesystem::path& root, archive::ArchiveIndex index,
                                 const std::vector<std::vector<std::uint8_t>>& thumbnails);

}  // namespace zd::bench
